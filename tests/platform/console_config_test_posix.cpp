// The config file on POSIX file systems: mode and owner kept, a file this user cannot read left
// alone, and saves killed half-way (fork, kill -9). What every system shares (links, read-only
// files, the temporary name): console_config_save_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/console_test_support.h"
#include "support/temp_dir.h"

namespace {

using namespace console_test;
using test_support::TempDir;

TEST(ConsoleConfigPosix, KeepsTheFilesModeAndOwner) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    std::filesystem::permissions(cfg, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(cfg.c_str(), 65534, 65534), 0);
    }
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n 2"));
    EXPECT_EQ(readFile(cfg), "n \"2\"\n");
    struct stat st {};
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
}

// Runs `check` as an unprivileged user (root passes every permission check); returns its failures.
std::string asAnotherUser(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string failures = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : "cannot drop root";
        (void)!::write(pipeFds[1], failures.data(), failures.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string failures;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) failures.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the check ended abnormally";
    return failures;
}

TEST(ConsoleConfigPosix, AFileThisUserCannotReadIsNeverReplaced) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "// the player's own\nn \"1\"\n");
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);  // the folder is open to all
    std::filesystem::permissions(cfg, std::filesystem::perms::none);
    const std::string failures = asAnotherUser([&] {
        std::string f;
        Console console(cfg);
        console.registerCvar(1, spec("n", "0", true));
        console.execute("n 2");
        if (console.configErrors().size() != 1 ||
            console.configErrors()[0] != "Cannot read settings from " + cfg +
                                             ": Permission denied; the file is left as it is and changes are not saved")
            f += "configErrors: " + (console.configErrors().empty() ? "none" : console.configErrors()[0]) + "\n";
        return f;
    });
    EXPECT_EQ(failures, "");
    std::filesystem::permissions(cfg, std::filesystem::perms::owner_read);
    EXPECT_EQ(readFile(cfg), "// the player's own\nn \"1\"\n");
}

// kill -9 in the middle of saves: the config is always whole, and whatever a killed save left is
// taken over by the next one. Temporary files of the old FILE.tmp.PID naming are cleaned up once
// their process is gone.
TEST(ConsoleConfigPosix, AKilledSaveLeavesNothingTheNextSaveDoesNotTakeOver) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    writeFile(cfg + ".tmp." + std::to_string(gone), "left by an older arena");
    writeFile(cfg + ".tmp." + std::to_string(::getpid()), "a live process's: kept");
    const std::string padding(20000, 'x');  // makes every save take a while
    for (int round = 0; round < 20; ++round) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            Console console(cfg);
            console.registerCvar(1, spec("pad", padding.c_str(), true));
            console.registerCvar(1, spec("n", "0", true));
            for (int i = 0;; ++i) console.execute("n " + std::to_string(i));
        }
        ::usleep(2000 + 1500 * round);
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        const std::string text = readFile(cfg);
        if (!text.empty()) {  // the first round may die before its first save
            EXPECT_TRUE(isWholeSaverConfig(text, padding)) << "round " << round << ": " << text.size() << " bytes";
        }
    }
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n -1"));
    const std::set<std::string> expected{"config.cfg", "config.cfg.tmp." + std::to_string(::getpid())};
    EXPECT_EQ(namesIn(dir.path), expected);
}

}  // namespace
