/*
 * Finds the first syntax slip in a file-name pattern that fnmatch would accept silently: a bracket
 * expression with no closing ']', a "[:", "[." or "[=" inside brackets with no closing pair, or a
 * trailing backslash. globProblem() scans from left to right and stops at the first slip, giving
 * its position counted from 1. globProblemText() turns that result into English.
 */
#include "batch/GlobCheck.h"

namespace batch {

GlobProblem globProblem(std::string_view glob)
{
    const std::size_t n = glob.size();
    GlobProblem problem;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = glob[i];
        if (c == '\\') {
            // A backslash escapes the next character, which is stepped over; with nothing after
            // it, "a\" (n=2) reports at=2.
            if (i + 1 == n) {
                problem.kind = GlobProblem::Kind::TrailingBackslash;
                problem.at = i + 1;
                return problem;
            }
            ++i;
            continue;
        }
        if (c != '[')
            continue;
        // A bracket expression: an optional '!' or '^', a ']' first is a
        // member, then members up to the closing ']'; [:class:], [.x.] and
        // [=x=] inside it end with their own closing pair.
        std::size_t j = i + 1;
        if (j < n && (glob[j] == '!' || glob[j] == '^'))
            ++j;
        // A ']' right after "[" or "[!" is a member, so "[]]" is one closed expression ending at
        // index 2.
        if (j < n && glob[j] == ']')
            ++j;
        bool closed = false;
        while (j < n) {
            if (glob[j] == '[' && j + 1 < n && (glob[j + 1] == ':' || glob[j + 1] == '.' || glob[j + 1] == '=')) {
                const char mark = glob[j + 1];
                const std::size_t end = glob.find(std::string{mark, ']'}, j + 2);
                if (end == std::string_view::npos) {
                    problem.kind = GlobProblem::Kind::OpenClass;
                    // j is the index of the inner '[', so j+1 is its position counted from 1.
                    problem.at = j + 1;
                    problem.classMark = mark;
                    return problem;
                }
                j = end + 2;
                continue;
            }
            if (glob[j] == '\\') {
                // An escaped character is a member, so "[\]]" closes only at index 3.
                j += 2;
                continue;
            }
            if (glob[j] == ']') {
                closed = true;
                break;
            }
            ++j;
        }
        if (!closed) {
            problem.kind = GlobProblem::Kind::OpenBracket;
            problem.at = i + 1;
            return problem;
        }
        // Scanning resumes after the closing ']', once the loop's ++i steps past it.
        i = j;
    }
    return problem;
}

std::string globProblemText(const GlobProblem& problem)
{
    const std::string at = " at character " + std::to_string(problem.at);
    switch (problem.kind) {
    case GlobProblem::Kind::None:
        break;
    case GlobProblem::Kind::OpenBracket:
        return "'['" + at + " has no closing ']'";
    case GlobProblem::Kind::OpenClass:
        return "'[" + std::string(1, problem.classMark) + "'" + at + " has no closing '" +
               std::string(1, problem.classMark) + "]'";
    case GlobProblem::Kind::TrailingBackslash:
        return "it ends with a lone '\\'";
    }
    return {};
}

} // namespace batch
