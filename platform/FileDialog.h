// CFileDialog: the file-open (or save) dialog, with the seam through which a test answers it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QStringList>

class CWnd;

enum : unsigned {
    OFN_HIDEREADONLY = 0x00000004,
    OFN_ALLOWMULTISELECT = 0x00000200,
    OFN_FILEMUSTEXIST = 0x00001000,
};

struct FileDialogRequest {
    bool open;
    std::string title;  // UTF-8
    std::string filter; // "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
    unsigned flags;
};
struct FileDialogResult {
    bool accepted = false;
    std::vector<std::string> files; // file-system names, full paths
};
using FileDialogHook = std::function<FileDialogResult(const FileDialogRequest&)>;

// Test seam: while a hook is set, it answers every file dialog instead of a
// real one. Returns the previous hook.
FileDialogHook SetFileDialogHook(FileDialogHook hook);

// The file-open (or save) dialog, modal on its owner.
class CFileDialog {
public:
    // `filter` pairs a description with its patterns, each part ended by '|'.
    explicit CFileDialog(bool openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                         unsigned flags = OFN_HIDEREADONLY, const char* filter = nullptr, CWnd* parent = nullptr);

    void SetTitle(std::string title) { m_title = std::move(title); }
    // IDOK when the user chose, IDCANCEL when not.
    std::intptr_t DoModal();
    // The chosen file's full path; the folder that holds them when several
    // were chosen. A file-system name.
    std::string GetPathName() const;

private:
    bool m_open;
    std::string m_defaultExt;
    std::string m_fileName;
    unsigned m_flags;
    std::string m_filter;
    CWnd* m_pParent;
    std::string m_title;
    std::vector<std::string> m_files;
};

namespace platform {

// Qt's name filters for a filter string: "All Files (*.*)|*.*||" gives
// "All Files (*.*) (*)", since "*.*" means every file, with or without a dot.
QStringList qtNameFilters(std::string_view filter);

// The path name of the chosen files: the one file, or the folder of several.
std::string pathNameOf(const std::vector<std::string>& files);

} // namespace platform
