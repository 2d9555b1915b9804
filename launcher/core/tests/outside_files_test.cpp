// Every file the launcher reads may be something else by the time it reads it: a mod's archive
// can carry a link to a device, and anyone can leave a FIFO. Each reader must come back at once
// and treat such a file as unreadable, as it treats a file past its size limit, while the same
// file as a regular one is read.

#include "build_output.h"
#include "eos_ini.h"
#include "game_files.h"
#include "ini_file.h"
#include "launcher_utilities.h"
#include "mods.h"
#include "netplay_code.h"
#include "readable_file.h"
#include "settings_store.h"
#include "update_check.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace coretest;

enum class Kind { Regular, EndlessDevice, Fifo, PastTheLimit };

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Regular: return "regular file";
    case Kind::EndlessDevice: return "link to /dev/zero";
    case Kind::Fifo: return "FIFO";
    case Kind::PastTheLimit: return "file past the limit";
    }
    return "";
}

// Puts `kind` at `path`; a regular file (also the one past the limit) begins with `content`.
void place(const fs::path& path, Kind kind, const std::string& content) {
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::create_directories(path.parent_path());
    switch (kind) {
    case Kind::Regular:
        writeFile(path, content);
        break;
    case Kind::EndlessDevice:
        fs::create_symlink("/dev/zero", path);
        break;
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::PastTheLimit:
        writeFile(path, content);
        fs::resize_file(path, bkw::kSmallFileLimit + 1);
        break;
    }
}

struct Reader {
    const char* file;
    fs::path relativePath;
    std::string content;
    bool limited; // read whole, so a size limit applies
    // Reads the file and says whether what it gave is what the regular file holds; false must
    // mean the rule for an unreadable file was applied.
    std::function<bool(const fs::path& launcher, const fs::path& file)> readBack;
};

TEST(OutsideFiles, DevicesFifosAndOversizedFilesCountAsUnreadable) {
    ScratchFolder scratch;
    ScopedVariable folder(bkw::kLauncherFolderVariable, scratch.path().string());
    // A check that starts must fail at once: nothing listens there.
    ScopedVariable releases("BRACKWEN_RELEASES_URL", std::string("https://127.0.0.1:1/latest"));

    const std::vector<Reader> readers = {
        {"launcher.ini", "launcher.ini", "scale = 1\n", true,
         [](const fs::path&, const fs::path&) {
             const bkw::LauncherSettings loaded = bkw::loadSettings();
             EXPECT_TRUE(loaded.scale == 1 || loaded == bkw::LauncherSettings());
             return loaded.scale == 1;
         }},
        {"mod.ini", "mods/one/mod.ini", "name = Shown\nenabled = false\n", true,
         [](const fs::path& launcher, const fs::path& file) {
             const std::vector<bkw::ModInfo> mods = bkw::scanModsIn(launcher / "mods");
             EXPECT_EQ(mods.size(), 1u);
             const bool read = mods.size() == 1 && mods[0].name == "Shown" && !mods[0].enabled;
             EXPECT_TRUE(read || (mods.size() == 1 && mods[0].name == "one" && mods[0].enabled));
             // Writing over a file whose lines were never seen would lose them.
             EXPECT_EQ(bkw::setIniValue(file, "priority", "2"), read);
             return read;
         }},
        {"version.txt", "version.txt", "1.0.0\n", true,
         [](const fs::path&, const fs::path&) {
             bkw::UpdateRecord& record = bkw::updateRecord();
             record.installedVersion.clear();
             record.updateState = bkw::UpdateState::Idle;
             bkw::startUpdateCheck();
             const bool started = record.updateState != bkw::UpdateState::Idle;
             EXPECT_EQ(started, record.installedVersion == "1.0.0");
             // Let a started check end before the record is used again.
             EXPECT_TRUE(waitFor([&] { return record.updateState != bkw::UpdateState::Checking; }));
             return started;
         }},
        {"eos.ini", "eos.ini", "ProductId = abc\n", true,
         [](const fs::path&, const fs::path& file) { return bkw::readEosIniKey(file, "ProductId") == "abc"; }},
        {"netplay_code.txt", "netplay_code.txt", "CODE-1\n", true,
         [](const fs::path& launcher, const fs::path&) { return bkw::readNetplayCodeIn(launcher) == "CODE-1"; }},
        {"saved game executable", "extracted/SLES_912.07", "\x7f" "ELF", false,
         [](const fs::path&, const fs::path& file) { return bkw::isElfFile(file); }},
        {"build_output.txt", "build_output.txt", "STEP Compiling\n", false,
         [](const fs::path&, const fs::path& file) {
             bkw::BuildState build;
             build.outputPath = file;
             build.step = "Starting";
             bkw::readBuildOutput(build);
             return build.step == "Compiling";
         }},
    };
    for (const Reader& reader : readers) {
        for (Kind kind : {Kind::EndlessDevice, Kind::Fifo, Kind::PastTheLimit, Kind::Regular}) {
            if (kind == Kind::PastTheLimit && !reader.limited) {
                continue;
            }
            SCOPED_TRACE(std::string(reader.file) + " as a " + kindName(kind));
            const fs::path file = scratch / reader.relativePath;
            place(file, kind, reader.content);
            // A reader that blocks never comes back: the test ends instead of hanging.
            auto reading = std::async(std::launch::async, [&] { return reader.readBack(scratch.path(), file); });
            if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                ADD_FAILURE() << "the reader did not come back";
                std::_Exit(1);
            }
            EXPECT_EQ(reading.get(), kind == Kind::Regular);
        }
    }
}

} // namespace
