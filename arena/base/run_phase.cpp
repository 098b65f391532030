// The supervised run's phases: one small file, rewritten whole when the phase changes.
//
// The file holds one line: "phase TEXT" or "finished STATUS" (after which the phase stays what it
// was, on a second line). FILE.warnings holds the warnings, a line each; FILE.fault the fault's line.
#include "arena/base/run_phase.h"

#include "arena/platform/platform.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

namespace arena {

namespace {

std::mutex gMutex;
std::string gFile;           // empty: not supervised
std::string gPhase;          // the last phase written
std::string gWarningsFile;   // FILE.warnings
char gFaultFile[4096] = {};  // FILE.fault, ready for a signal handler

void write(const std::string& text) {
    // A plain C stream, unbuffered: the bytes are in the file when fwrite returns.
    if (std::FILE* f = std::fopen(gFile.c_str(), "wb")) {
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// One line of text, whatever the phase holds (a scenario line can hold anything).
std::string oneLine(const std::string& text, std::size_t most = 400) {
    std::string line = text.substr(0, most);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

void publishPhasesTo(const std::string& file) {
    std::lock_guard<std::mutex> lock(gMutex);
    std::snprintf(gFaultFile, sizeof gFaultFile, "%s.fault", file.c_str());
    gFile = file;
    gPhase = kStartingPhase;
    write("phase " + gPhase + "\n");
    // Made now, with the host's own umask: a plugin's later umask cannot keep the warnings out.
    gWarningsFile = file + ".warnings";
    if (std::FILE* f = std::fopen(gWarningsFile.c_str(), "wb")) std::fclose(f);
}

void setPhase(const std::string& phase) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFile.empty()) return;
    const std::string line = oneLine(phase);
    if (line == gPhase) return;
    gPhase = line;
    write("phase " + gPhase + "\n");
}

void setFinished(int exitStatus) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFile.empty()) return;
    write("finished " + std::to_string(exitStatus) + "\nphase " + gPhase + "\n");
}

void publishWarning(const std::string& line) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFile.empty()) return;
    if (std::FILE* f = std::fopen(gWarningsFile.c_str(), "ab")) {
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string text = oneLine(line, 4000) + "\n";
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void noteFault(const char* line) {
    if (!gFaultFile[0]) return;
    platform::writeWholeFile(gFaultFile, line);
}

PhaseRecord readPhase(const std::string& file) {
    PhaseRecord record;
    {
        std::ifstream fault(file + ".fault", std::ios::binary);
        std::getline(fault, record.fault);
    }
    {
        std::ifstream warnings(file + ".warnings", std::ios::binary);
        for (std::string line; std::getline(warnings, line);)
            if (!line.empty()) record.warnings.push_back(line);
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("phase ", 0) == 0) {
            record.phase = line.substr(6);
        } else if (line.rfind("finished ", 0) == 0) {
            try {
                record.finishedWith = std::stoi(line.substr(9));
            } catch (...) {
            }
        }
    }
    return record;
}

}  // namespace arena
