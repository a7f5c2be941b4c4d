// report(): what a front end shows of an operation's outcome, worded in one place for the dialog and tarn-cli.
#pragma once

#include <string>

#include "textops/Outcome.h"

namespace textops {

// The operation whose outcome is told.
enum class Operation { Replace, Append };

// Who tells it. They differ where they always have: the dialog tells a file
// that cannot be opened for appending by its closing text alone and shows the
// closing text after a failure only when the file could not be opened, and
// so does tarn-cli for one file (with a hint where a command-line option
// helps); for many files it prints none after a failure.
enum class FrontEnd { Dialog, OneFile, ManyFiles };

// What a front end shows of one outcome, in this order. The texts are
// code-page-936 bytes, converted by a front end for its own output, but for
// the two failures that end an operation at once (`atOnce`), which are the
// application framework's own words in ASCII.
struct Report {
    // A failure told on the way that did not stop the operation; empty for none.
    std::string notice;
    // The failure's message; empty when there is none to show (a stop the
    // user asked for, or one the closing text tells).
    std::string failure;
    // The failure is one of the two that end an operation at once (bytes that
    // are no character met while ignoring case, memory run out): the dialog
    // shows it as the application framework reports such an error, with the
    // stop icon.
    bool atOnce = false;
    // The failure is about this file's content (a regular expression that
    // reached its bounds in it): a front end that does not name the file
    // anyway puts its name before the message.
    bool namesFile = false;
    // A hint that follows the failure (tarn-cli's own, in ASCII); empty for none.
    std::string hint;
    // The closing text: the count and " 处被替换.", "没有找到字符串", "追加完成" or "没有追加.".
    std::string closing;
    // Whether the closing text is shown.
    bool closingShown = true;
};

// Words the outcome of `operation` for `frontEnd`.
Report report(Operation operation, const Outcome& outcome, FrontEnd frontEnd);

} // namespace textops
