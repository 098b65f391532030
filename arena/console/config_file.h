// The config file: the saved variables' values between runs. Reading it (broken lines reported and
// kept verbatim), giving a variable its saved value at registration or a line of its own, saving it
// atomically, and every failure to read or save it.
#pragma once

#include <string>
#include <vector>

#include "arena/console/console_log.h"
#include "arena/console/variable_store.h"

namespace arena {

// Why the file at `path` cannot be used as a settings file, or empty (also when there is none yet):
// it cannot be read, it is a directory or a device, or it is not text (a module, a picture). For
// checking a command's options before anything runs.
std::string settingsFileProblem(const std::string& path);

class ConfigFile {
public:
    // Reads the file at `path` (empty: nothing is kept). Lines that do not parse are reported and
    // kept as they are.
    ConfigFile(std::string path, ConsoleLog& log, const VariableStore& variables);
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // A saved variable takes the config's value when it fits; otherwise it gets a line of its own.
    void restoreOrAppend(Variable& v);
    void save();
    const std::string& path() const { return path_; }
    // Every failure to read or to save the file, as logged.
    const std::vector<std::string>& errors() const { return errors_; }

private:
    // One line of the config file: an entry, or text kept verbatim (blank, comment, broken).
    struct ConfigLine {
        bool entry = false;
        std::string raw;
        std::string name;
        std::string value;
        int lineNumber = 0;
    };

    void load();
    std::string readFile(std::string& text) const;
    static std::string parseLine(const std::string& line, ConfigLine& cl);
    void failure(const std::string& message);

    ConsoleLog& log_;
    const VariableStore& variables_;
    std::string path_;
    std::vector<ConfigLine> lines_;
    bool unreadable_ = false;  // it exists but could not be read: never written
    std::vector<std::string> errors_;
    std::string problem_;  // why it could not be read, in a few words
    friend std::string settingsFileProblem(const std::string& path);
    bool byteOrderMark_ = false;  // it started with one: so does what is saved
    std::string lineEnd_ = "\n";  // the first line's ending, for lines the console adds
};

}  // namespace arena
