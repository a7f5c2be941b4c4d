// FileOptions: how a file operation is to be run: encoding, texts, progress, dry run, backup, flush group.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "textops/pass/DiffObserver.h"
#include "textops/pass/LineObserver.h"
#include "textops/base/FileStamp.h"
#include "textops/base/Progress.h"
#include "textops/durable/FlushGroup.h"
#include "textops/encoding/Encoding.h"
#include "textops/encoding/EncodingChoice.h"

namespace textops {

struct FileOptions {
    EncodingChoice encoding = EncodingChoice::Auto;
    // With Auto, what a file with no byte beyond ASCII (an empty or a missing
    // one too) is read and written as: its bytes are the same in each, but a
    // text put into it is not. The front ends give the locale's character set
    // (encodingForAsciiFiles(), textops/encoding/FileEncoding.h).
    EncodingChoice asciiFiles = EncodingChoice::Gb18030;
    TextForm textForm = TextForm::ToolEncoding;
    // Every file in this encoding, without looking, and the texts as they
    // stand (for tests of the rules of one encoding); overrides the above.
    const Encoding* fixedEncoding = nullptr;
    // Follows the operation (the reading of the file, then each phase of a
    // rewrite) and can stop it until the file is replaced.
    Progress* progress = nullptr;
    // A dry run when set: the operation reads the file and decides everything
    // as it would, with the same outcome and count, but creates, writes and
    // changes nothing (no work file either); the observer hears each change.
    DiffObserver* preview = nullptr;
    // A replace that rewrites the file keeps its old content beside it, as
    // its name plus this suffix (textops/durable/SafeRewrite.h); none when empty.
    std::string backupSuffix;
    // Rewrites of many files are committed in groups through this one
    // (textops/durable/FlushGroup.h): a few flushes to the disk for a whole
    // group; each rewrite is committed and flushed on its own when null.
    FlushGroup* flushGroup = nullptr;
    // Kept by the flush group until the rewrite is committed: the owner of
    // the folder descriptor of a file given by its folder (textops/FileAt.h).
    std::shared_ptr<const void> folderHold;
    // The work file goes into the file's own folder first, the current folder
    // only when that refuses it: for the many-file form, whose workers would
    // otherwise all create and remove files in one folder, and rename them
    // across folders.
    bool workFileBesideFile = false;
    // Set: the file must still be the one this stamp describes (an earlier
    // dry run's Outcome::stamp) when it is opened and locked, else nothing is
    // done (Failure::Stale): what that dry run showed is what gets written.
    std::optional<FileStamp> expected;
    // At most this many replacements in the file, the first ones; negative: all.
    std::int64_t maxCount = -1;
    // Hears each line a replace changes, numbered (a dry run's too); none when null.
    LineObserver* lines = nullptr;

    // The part the encodings layer reads.
    EncodingSettings encodingSettings() const { return {encoding, asciiFiles, fixedEncoding, textForm}; }
};

} // namespace textops
