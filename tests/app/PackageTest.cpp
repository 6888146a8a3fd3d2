// The Debian package: built by cpack, installed with apt-get as a user of the machine would,
// run headless, and removed again. Installing needs root (as CI runs); a kalto package that was
// installed before the test is left alone and the test is skipped. Another install running on
// the machine holds dpkg's lock for a while: apt-get waits for it rather than failing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/app/DesktopRun.h"

namespace fs = std::filesystem;

namespace
{
bool PackageInstalled(const std::string &strLogDir)
{
    SProgramRun q = RunProgram({"dpkg-query", "-W", "-f=${Status}", "kalto"}, {}, "", strLogDir);
    return q.nStatus == 0 && q.strOut.find("install ok installed") != std::string::npos;
}

// Takes the package off the machine whatever happens in between.
struct SRemoveAtEnd
{
    std::string strLogDir;
    ~SRemoveAtEnd()
    {
        RunProgram({"apt-get", "-o", "DPkg::Lock::Timeout=120", "remove", "-y", "-qq", "--purge", "kalto"}, {"DEBIAN_FRONTEND=noninteractive"}, "",
                   strLogDir);
    }
};
} // namespace

TEST(DebianPackage, BuildsInstallsRunsAndIsRemoved)
{
    CTempDir dir("kalto-package-");
    ASSERT_TRUE(dir.Made());
    if (geteuid() != 0)
        GTEST_SKIP() << "installing a package needs root";
    if (PackageInstalled(dir.Path()))
        GTEST_SKIP() << "a kalto package is installed on this machine already";

    SProgramRun pack = RunProgram({KALTO_CPACK, "-G", "DEB", "--config", std::string(KALTO_BUILD_DIR) + "/CPackConfig.cmake",
                                   "-B", dir.Path("out")},
                                  {}, "", dir.Path());
    ASSERT_EQ(0, pack.nStatus) << pack.strOut << pack.strErr;
    std::string strDeb;
    for (const auto &e : fs::directory_iterator(dir.Path("out")))
        if (std::regex_match(e.path().filename().string(), std::regex("kalto_1\\.4_[a-z0-9]+\\.deb")))
            strDeb = e.path().string();
    ASSERT_FALSE(strDeb.empty()) << pack.strOut;

    // The libraries' packages come from dpkg-shlibdeps; Mesa's drivers, loaded at run time, are
    // named by hand.
    SProgramRun depends = RunProgram({"dpkg-deb", "-f", strDeb, "Depends"}, {}, "", dir.Path());
    for (const char *sz : {"libc6", "libsdl2-2.0-0", "libpng16-16", "libfreetype6", "libegl1", "libegl-mesa0"})
        EXPECT_NE(std::string::npos, depends.strOut.find(sz)) << sz << ": " << depends.strOut;
    SProgramRun contents = RunProgram({"dpkg-deb", "-c", strDeb}, {}, "", dir.Path());
    EXPECT_NE(std::string::npos, contents.strOut.find("./usr/games/kalto -> ../lib/kalto/kalto")) << contents.strOut;

    SRemoveAtEnd remove{dir.Path()};
    SProgramRun install = RunProgram({"apt-get", "-o", "DPkg::Lock::Timeout=120", "install", "-y", "-qq", "--no-install-recommends", "./" + fs::path(strDeb).filename().string()},
                                     {"DEBIAN_FRONTEND=noninteractive"}, dir.Path("out"), dir.Path());
    ASSERT_EQ(0, install.nStatus) << install.strOut << install.strErr;
    ASSERT_TRUE(PackageInstalled(dir.Path()));

    fs::create_directories(dir.Path("home"));
    SProgramRun run = RunProgram({"/usr/games/kalto", "--headless", "--frames", "5"},
                                 {"HOME=" + dir.Path("home"), "XDG_DATA_HOME", "XDG_STATE_HOME", "EGL_PLATFORM=surfaceless"},
                                 dir.Path("home"), dir.Path());
    EXPECT_EQ(0, run.nStatus) << run.strErr;
    EXPECT_EQ(241u, fs::file_size(dir.Path("home/.local/share/kalto/Kalto.high.score")));
    EXPECT_TRUE(EndsWith(ReadWholeFile(dir.Path("home/.local/state/kalto/Kalto.log")), "# ENDED.\n"));
    // Root ran it, and the system's folder still holds only what the package put there.
    EXPECT_FALSE(fs::exists("/usr/lib/kalto/Data/Kalto.high.score"));
    EXPECT_FALSE(fs::exists("/usr/lib/kalto/Kalto.log"));

    SProgramRun purge = RunProgram({"apt-get", "-o", "DPkg::Lock::Timeout=120", "remove", "-y", "-qq", "--purge", "kalto"},
                                   {"DEBIAN_FRONTEND=noninteractive"}, "", dir.Path());
    EXPECT_EQ(0, purge.nStatus) << purge.strErr;
    EXPECT_FALSE(PackageInstalled(dir.Path()));
    EXPECT_FALSE(fs::exists("/usr/lib/kalto"));
    EXPECT_FALSE(fs::is_symlink("/usr/games/kalto"));
}
