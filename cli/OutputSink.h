#pragma once
// TOutputSink: the one place where fbscript's text leaves the program. Rows,
// echoed statements, messages and the progress bar all go through a sink, in
// UTF-8; to a Windows console it goes through the wide-character call
// (WriteText), elsewhere as bytes.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class TOutputSink {
public:
    // Writes to `file`, which stays open and belongs to the caller.
    explicit TOutputSink(std::FILE* file, std::string name);
    // Creates (or empties) the file `fileName`; raises Exception naming it
    // when it cannot be opened.
    static std::unique_ptr<TOutputSink> CreateFile(const std::string& fileName);
    ~TOutputSink();  // flushes; closes a file it opened
    TOutputSink(const TOutputSink&) = delete;
    TOutputSink& operator=(const TOutputSink&) = delete;

    // Raises Exception naming the sink when the text cannot be written (a full
    // disk, a closed pipe): rows must not vanish unnoticed.
    void Write(std::string_view utf8);
    void Flush();
    std::FILE* File() const { return FFile; }
    const std::string& Name() const { return FName; }

private:
    std::FILE* FFile;
    std::string FName;
    bool FOwned = false;
};
