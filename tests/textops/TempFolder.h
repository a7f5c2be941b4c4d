// TempFolder: a fresh folder for one test, removed afterwards.
#pragma once

#include <string>

// A fresh folder for one test, removed with everything in it afterwards.
// With `enter`, the process works in it while the object lives (the work file
// of a rewrite goes into the current directory) and returns to the previous
// directory afterwards.
class TempFolder {
public:
    explicit TempFolder(bool enter = true, const std::string& base = "");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int previousDir_ = -1;
};
