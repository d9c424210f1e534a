/*
 * Wraps a C stream as a named destination whose Write and Flush raise Exception naming it, with
 * the system's reason. Only a sink made by CreateFile owns its stream and closes it; one built
 * around a caller's stream just flushes it when destroyed.
 */
#include "cli/OutputSink.h"

#include "base/Exception.h"
#include "base/Platform.h"

#include <cerrno>
#include <cstring>

TOutputSink::TOutputSink(std::FILE* file, std::string name) : FFile(file), FName(std::move(name)) {}

std::unique_ptr<TOutputSink> TOutputSink::CreateFile(const std::string& fileName)
{
    // Binary mode writes the text's line ends, CSV's CR LF included, byte for byte.
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) throw Exception("cannot write '" + fileName + "': " + std::strerror(errno));
    auto sink = std::make_unique<TOutputSink>(file, fileName);
    sink->FOwned = true;
    return sink;
}

TOutputSink::~TOutputSink()
{
    if (!FFile) return;
    if (FOwned) std::fclose(FFile);
    else std::fflush(FFile);
}

void TOutputSink::Write(std::string_view utf8)
{
    if (utf8.empty()) return;
    if (!WriteText(FFile, utf8))
        throw Exception("cannot write to " + FName + ": " + std::strerror(errno));
}

void TOutputSink::Flush()
{
    if (std::fflush(FFile) != 0) throw Exception("cannot write to " + FName + ": " + std::strerror(errno));
}
