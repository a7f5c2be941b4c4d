// tarn-cli --json: every line is one JSON object of the documented schema;
// a run with changes, a skip, a failure and a path that is not UTF-8.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"
#include "tests/textops/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A JSON value, as much of it as the checks read.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string text; // a string's value, a number's digits
    std::map<std::string, Json> members;
    std::vector<Json> items;

    // Looks up a member by name. An absent name, or any name on a value that is not an object,
    // yields the shared empty value, so chains such as j["data"]["path"]["text"] read as Null with
    // empty text instead of failing.
    const Json& operator[](const std::string& name) const
    {
        static const Json missing;
        auto it = members.find(name);
        return it == members.end() ? missing : it->second;
    }
};

// A strict reader of one JSON value; false on anything that is not JSON.
class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    // Succeeds only when one value is read and nothing but spaces and tabs follows it, so "{} x"
    // or two values on one line fail.
    bool whole(Json& out) { return value(out) && (space(), at_ == s_.size()); }

private:
    void space()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t'))
            ++at_;
    }
    bool take(char c)
    {
        space();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(const char* w)
    {
        const std::string t(w);
        if (s_.compare(at_, t.size(), t) != 0)
            return false;
        at_ += t.size();
        return true;
    }
    bool string(std::string& out)
    {
        if (!take('"'))
            return false;
        while (at_ < s_.size() && s_[at_] != '"') {
            const auto c = static_cast<unsigned char>(s_[at_]);
            // A raw control byte inside a string is not JSON, so the whole value is refused.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++at_ >= s_.size())
                    return false;
                const char e = s_[at_];
                if (e == 'u') {
                    // Four hex digits must follow the u; they are read in base 16, and the
                    // position then moves past the u and all four.
                    if (at_ + 4 >= s_.size())
                        return false;
                    out += static_cast<char>(std::stoi(s_.substr(at_ + 1, 4), nullptr, 16));
                    at_ += 5;
                    continue;
                }
                const std::string simple = "\"\\/bfnrt";
                if (simple.find(e) == std::string::npos)
                    return false;
                // An n, r or t after the backslash becomes newline, carriage return or tab; a
                // quote, backslash or slash stands for itself.
                out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                ++at_;
                continue;
            }
            out += static_cast<char>(c);
            ++at_;
        }
        return take('"');
    }
    bool value(Json& v)
    {
        space();
        if (at_ >= s_.size())
            return false;
        const char c = s_[at_];
        if (c == '{') {
            v.kind = Json::Kind::Object;
            ++at_;
            if (take('}'))
                return true;
            do {
                std::string name;
                Json member;
                if (!string(name) || !take(':') || !value(member))
                    return false;
                // A name given twice keeps its last value.
                v.members[name] = member;
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            v.kind = Json::Kind::Array;
            ++at_;
            if (take(']'))
                return true;
            do {
                Json item;
                if (!value(item))
                    return false;
                v.items.push_back(item);
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            return string(v.text);
        }
        if (word("true") || word("false")) {
            v.kind = Json::Kind::Bool;
            return true;
        }
        if (word("null"))
            return true;
        // Anything else is taken as a number, kept as its run of digits and minus signs; a value
        // that starts with neither, such as x, is refused because that run is empty.
        v.kind = Json::Kind::Number;
        while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '-'))
            v.text += s_[at_++];
        return !v.text.empty();
    }

    // Held by reference, so the string must outlive the Reader, as the local line in records()
    // does.
    const std::string& s_;
    std::size_t at_ = 0;
};

// The fields each record must have, by type.
const std::map<std::string, std::vector<std::string>> kFields = {
    {"start", {"schema_version", "program", "version", "dry_run"}},
    {"begin", {"path", "encoding"}},
    {"change", {"path", "line_number", "before", "after"}},
    {"end", {"path", "outcome", "count", "changes_left_out"}},
    {"skipped", {"path", "reason", "errno"}},
    {"failed", {"path", "kind", "errno", "message", "message_zh"}},
    {"summary", {"changed_files", "replacements", "unchanged_files", "skipped", "failed_files", "stopped", "dry_run"}},
};

// Reads each newline-ended line as one record and checks that it parses whole, has a string type
// listed in kFields, and that its data holds every field listed for that type. EXPECT keeps going,
// so every line is looked at and a failing one is still kept. A trailing newline adds no empty
// record.
std::vector<Json> records(const std::string& out)
{
    std::vector<Json> all;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        Json j;
        EXPECT_TRUE(Reader(line).whole(j)) << line;
        EXPECT_EQ(j["type"].kind, Json::Kind::String) << line;
        const auto fields = kFields.find(j["type"].text);
        EXPECT_NE(fields, kFields.end()) << line;
        // Only a known type has fields to check; for an unknown one the failure is already
        // recorded above.
        if (fields != kFields.end())
            for (const std::string& f : fields->second)
                EXPECT_TRUE(j["data"].members.count(f)) << f << " missing: " << line;
        all.push_back(j);
        // With no newline left, end is npos, the substring above took the rest, and the loop
        // stops.
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return all;
}

// One recursive --json replace over a plain file with mixed line ends, a GB18030 file, a binary
// file, a file whose name is not UTF-8, a UTF-16LE file with its mark, and a file that cannot be
// edited.
TEST(Json, EveryLineIsARecordOfTheSchema)
{
    TempFolder folder(false);
    const fs::path root = folder.path();
    fs::create_directories(root / "work/tree");
    writeFile(root / "work/tree/a.txt", "alpha one\r\nbeta\nalpha two\n");
    writeFile(root / "work/tree/gbk.txt", "\xD6\xD0 alpha\r\n");
    writeFile(root / "work/tree/bin.dat", std::string("x\0alpha", 7));
    writeFile(root / "work/tree/n\xFFm.txt", "alpha\n");
    writeFile(root / "work/tree/u16.txt", std::string("\xFF\xFE" "a\0l\0p\0h\0a\0\n\0", 14));
    // Starts as valid UTF-8, then after 2 MiB (1 << 21 bytes) of x holds bytes that are not UTF-8;
    // it is expected as a failed record of kind encoding_contradiction.
    writeFile(root / "work/tree/bad.txt", "alpha \xE4\xB8\xAD\n" + std::string(1 << 21, 'x') + "\n\xD6\xD0\n");
    const RunResult r = runCli(root / "work", root, "C.UTF-8", {"replace", "-r", "--json", "alpha", "OMEGA", "tree"});
    // Status 2 comes with the one failed file; with --json nothing at all goes to standard error.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    const std::vector<Json> all = records(r.out);
    ASSERT_GE(all.size(), 10u) << r.out;
    EXPECT_EQ(all.front()["type"].text, "start");
    EXPECT_EQ(all.front()["data"]["schema_version"].text, "1");
    EXPECT_EQ(all.back()["type"].text, "summary");
    // Four changed files: a.txt, gbk.txt, u16.txt and the one with the non-UTF-8 name; bin.dat is
    // skipped and bad.txt failed.
    EXPECT_EQ(all.back()["data"]["changed_files"].text, "4");
    EXPECT_EQ(all.back()["data"]["failed_files"].text, "1");
    std::map<std::string, std::string> seen; // what each kind of record says, in short
    for (const Json& j : all) {
        const Json& d = j["data"];
        // A path holds text when the name is UTF-8 and bytes otherwise; an empty text selects the
        // bytes form for the key.
        const std::string path = d["path"]["text"].text.empty() ? "bytes:" + d["path"]["bytes"].text : d["path"]["text"].text;
        if (j["type"].text == "change")
            seen["change " + path + " " + d["line_number"].text] = d["before"]["text"].text + "|" + d["after"]["text"].text;
        else if (j["type"].text == "begin")
            seen["begin " + path] = d["encoding"].text;
        else if (j["type"].text == "skipped")
            seen["skipped " + path] = d["reason"].text;
        else if (j["type"].text == "failed")
            seen["failed " + path] = d["kind"].text + "|" + d["message_zh"].text;
    }
    EXPECT_EQ(seen["change tree/a.txt 3"], "alpha two\n|OMEGA two\n");
    EXPECT_EQ(seen["change tree/gbk.txt 1"], "中 alpha\r\n|中 OMEGA\r\n"); // GBK shown as text
    EXPECT_EQ(seen["begin tree/gbk.txt"], "GB18030");
    EXPECT_EQ(seen["change tree/u16.txt 1"], "alpha\n|OMEGA\n"); // the mark is no part of the first line
    EXPECT_EQ(seen["begin tree/u16.txt"], "UTF-16LE");
    EXPECT_EQ(seen["skipped tree/bin.dat"], "binary");
    EXPECT_EQ(seen["failed tree/bad.txt"],
              "encoding_contradiction|文件开头的内容是 UTF-8 编码，后面的内容却不是，无法确定文件的编码。文件没有改动。");
    // A name that is not UTF-8 is given as its bytes, never changed.
    EXPECT_EQ(seen["change bytes:dHJlZS9u/20udHh0 1"], "alpha\n|OMEGA\n");
}

} // namespace
