// The "disk" family where a script cannot set the scene: unreadable and read-only files,
// link loops, pipes, write failures, thousands of matches, exact file dates, and a host
// that answers the file dialogs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/engine.h"

using namespace vyr;
namespace fs = std::filesystem;

namespace {

// No value at all, which the tests keep apart from the empty text "" and from the answer "0".
const ResultText kNone = std::nullopt;

// Records the messages of reported errors.
class RecordingHost : public HostServices {
public:
    std::vector<std::string> errors;
    // Builds a string of its own from the message, so the list can be read after the record is
    // gone.
    void on_error(const ErrorRecord& r) override { errors.emplace_back(r.message); }
};

// Answers the file dialogs as a user would, and keeps what it was asked.
class DialogHost : public RecordingHost {
public:
    std::vector<FileDialogRequest> requests;
    // Returned for each dialog until the test assigns another, so one setting can serve several
    // statements.
    FileDialogResult answer;
    std::function<void()> while_open;  // runs while the dialog is "shown"
    FileDialogResult file_dialog(const FileDialogRequest& request) override {
        // The request is recorded before while_open runs, so a statement started by that callback
        // cannot alter what the test sees.
        requests.push_back(request);
        if (while_open) while_open();
        return answer;
    }
};

// Describes a confirmed dialog. The filter index stays 0 unless the test is about the chosen
// filter.
FileDialogResult accepted(std::vector<std::string> paths, int filter = 0) {
    FileDialogResult r;
    r.available = true;
    r.accepted = true;
    r.paths = std::move(paths);
    r.filter_index = filter;
    return r;
}

// Sets only available. That separates a user who cancelled from a host without dialogs, which the
// engine reports as an error.
FileDialogResult cancelled() {
    FileDialogResult r;
    r.available = true;
    return r;
}

// One statement "disk:<words>(args)" as the dispatcher runs it; words are blank-separated.
ResultText disk(Engine& e, const std::string& words, const std::vector<std::string>& args = {}) {
    // Slots filled by an earlier statement must be emptied first. Otherwise "dialogbox save" after
    // "dialogbox save getfilter" would still carry the third word.
    for (auto& h : e.header) h.clear();
    for (auto& a : e.args) a.clear();
    // The family name takes slot 0 and the words follow: "file save array" fills slots 1 to 3.
    // Callers must keep words and arguments within the engine's slots.
    e.header[0] = "disk";
    std::istringstream in(words);
    std::string w;
    for (std::size_t k = 1; in >> w; ++k) e.header[k] = w;
    for (std::size_t k = 0; k < args.size(); ++k) e.args[k] = args[k];
    return e.dispatch_statement();
}

// Copies the used part of an array, from index 0 through highest. The result is empty when the
// array does not exist, so a test that needs to tell the cases apart must ask find() itself.
std::vector<std::string> elements(Engine& e, const std::string& name) {
    const int pos = e.vars.find(name);
    if (pos < 0) return {};
    const Variable& v = e.vars.at(pos);
    return {v.elements.begin(), v.elements.begin() + (v.highest + 1)};
}

// Takes its list by value and returns it ordered, so listings can be compared without depending on
// the order in which the folder gives its entries.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A fresh folder, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so it needs this writable string and not
        // a literal.
        std::string pattern = (fs::temp_directory_path() / "vyr-disk-XXXXXX").string();
        // A throw here leaves nothing to clean up, because the destructor does not run for an
        // object whose constructor failed.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    // A copy would delete the same folder a second time, possibly while a test still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // Passed to the calls below so that a failed cleanup does not throw out of the destructor.
        std::error_code ec;
        // Tests leave behind folders without write permission, whose contents could not be
        // deleted, so modes are opened up first. Links are skipped because chmod follows them and
        // would change the target, which may lie outside this folder.
        for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
            if (!entry.is_symlink(ec)) ::chmod(entry.path().c_str(), 0700);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // Gives a std::string, not a path, so that dir / "x" can go straight into an argument list of
    // disk().
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// The same path as a script written for Windows gives it.
std::string as_script_path(const std::string& linux_path) {
    // For example, "/tmp/d/x.txt" becomes "c:\tmp\d\x.txt". The engine has to undo both the drive
    // and the backslashes.
    std::string out = "c:" + linux_path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

void write(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and complete for whatever the engine does next. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns nullopt when the file cannot be opened and "" when it is empty, so a comparison with a
// text also checks that the file exists.
std::optional<std::string> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whole seconds of the modification time, with links followed, or -1 when the path cannot be
// examined.
std::time_t mtime(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

void set_mtime(const std::string& path, std::time_t t) {
    // The first entry is the access time, left as it is; the second is the modification time, set
    // to t with no fraction of a second.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Turns clock fields of the local time zone into a time stamp. The C structure counts years from
// 1900 and months from 0, hence the two subtractions.
std::time_t local_time(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Lets mktime find out whether daylight saving time applies on that date. A fixed 0 would
    // shift summer dates by an hour in zones that use it.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Packs a date into 32 bits: year since 1980 from bit 25, month from 21, day from 16, hour from
// 11, minute from 5, and half the seconds below. 1 January 1980 at midnight is 2097152 + 65536 =
// 2162688. The shifts are unsigned because years from 2044 on reach bit 31, which turns the result
// negative. Fields are not checked, so tests can also build impossible dates.
std::int32_t packed(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(y - 1980) << 25 |
                                     static_cast<std::uint32_t>(mo) << 21 |
                                     static_cast<std::uint32_t>(d) << 16 |
                                     static_cast<std::uint32_t>(h) << 11 |
                                     static_cast<std::uint32_t>(mi) << 5 |
                                     static_cast<std::uint32_t>(s / 2));
}

// Restores the current folder when a test that changes it ends.
class KeepCurrentFolder {
public:
    // Tests declare this after their TempDir. Locals are destroyed in reverse order, so the
    // process leaves the temporary folder before that folder is deleted.
    KeepCurrentFolder() : saved_(fs::current_path()) {}
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;
    ~KeepCurrentFolder() {
        // A saved folder that has since disappeared must not make the destructor throw.
        std::error_code ec;
        fs::current_path(saved_, ec);
    }

private:
    fs::path saved_;
};

// ---------------------------------------------------------------- paths

struct PathRow {
    const char* name;
    // A function and not a string, because the folder's name is known only once the running test
    // has created it.
    std::function<std::string(const TempDir&)> script;  // the path the script gives
    std::string real;                                    // where the file must land
};

class DiskPaths : public ::testing::TestWithParam<PathRow> {};

TEST_P(DiskPaths, ScriptPathReachesTheMappedFile) {
    const PathRow& r = GetParam();
    TempDir dir;
    KeepCurrentFolder keep;
    fs::create_directories(dir.path() / "pics");
    // Relative script paths are resolved from the current folder, so it has to be the one in which
    // the test looks for the file.
    fs::current_path(dir.path());
    Engine e;
    const std::string script = r.script(dir);
    disk(e, "file save", {script, "mapped"});
    // Reads with the test's own stream at the real path. A load through the engine alone would
    // also succeed if save and load shared the same wrong mapping.
    EXPECT_EQ(read(dir / r.real), "mapped") << r.name;
    EXPECT_EQ(disk(e, "file load", {script}), "mapped") << r.name;
    EXPECT_EQ(disk(e, "file exists", {script}), "1") << r.name;
}

// The drive rows cover both letter cases and both kinds of slash, and the relative rows paths
// without a drive. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Disk, DiskPaths,
    ::testing::Values(
        PathRow{"drive_c_backslashes", [](const TempDir& d) { return as_script_path(d / "x.txt"); },
                "x.txt"},
        PathRow{"drive_upper_forward", [](const TempDir& d) { return "C:" + (d / "y.txt"); },
                "y.txt"},
        PathRow{"relative_backslash", [](const TempDir&) { return std::string("pics\\logo.jpg"); },
                "pics/logo.jpg"},
        PathRow{"relative_dotdot",
                [](const TempDir&) { return std::string("pics\\..\\pics\\up.jpg"); },
                "pics/up.jpg"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DiskPathsBack, ListingsAndDialogsHandBackForwardSlashes) {
    TempDir dir;
    fs::create_directories(dir.path() / "sub");
    write(dir / "sub/a.txt", "a");
    DialogHost host;
    // The path offered must exist on disk only for the listing below; the dialog host hands it
    // back without looking.
    host.answer = accepted({dir / "sub/a.txt"});
    Engine e(&host);
    disk(e, "file list", {as_script_path(dir / "sub/*.txt"), "files"});
    // A listing stores bare file names, without the folder that was searched.
    EXPECT_EQ(elements(e, "files"), std::vector<std::string>{"a.txt"});
    disk(e, "dialogbox open", {"t", as_script_path(dir / "sub"), "", "", "pics\\x.jpg"});
    ASSERT_EQ(host.requests.size(), 1u);
    // The drive is dropped and the slashes are turned. The relative file name in the next check
    // has no drive, so only its slash changes.
    EXPECT_EQ(host.requests[0].initial_dir, dir / "sub");
    EXPECT_EQ(host.requests[0].file_name, "pics/x.jpg");
}

// A zero byte would cut the path short: such a path names no file at all.
TEST(DiskZeroBytePath, NamesNoFile) {
    TempDir dir;
    write(dir / "a", "kept");
    fs::create_directories(dir.path() / "d");
    // The length is given because a plain literal would end at its zero byte. Cut there, the path
    // would name the existing file "a", so an engine that passed it on unchecked would overwrite,
    // load or delete that file.
    const std::string cut = (dir / "a") + std::string("\0b", 2);
    // The folder "d" is empty, so a shortened path would let the removal below succeed.
    const std::string cut_dir = (dir / "d") + std::string("\0b", 2);
    Engine e;
    disk(e, "file save", {cut, "over"});
    EXPECT_EQ(disk(e, "file load", {cut}), "");
    EXPECT_EQ(disk(e, "file exists", {cut}), "0");
    EXPECT_EQ(disk(e, "file delete", {cut}), "0");
    EXPECT_EQ(disk(e, "file copy", {dir / "a", cut}), "0");
    disk(e, "file date set", {cut, std::to_string(packed(2001, 2, 3, 4, 8, 0))});
    EXPECT_EQ(disk(e, "folder exists", {cut_dir}), "0");
    EXPECT_EQ(disk(e, "folder remove", {cut_dir}), "0");
    // Neither the save, the delete nor the copy may have reached the file that the shortened path
    // names.
    EXPECT_EQ(read(dir / "a"), "kept");
    EXPECT_NE(mtime(dir / "a"), local_time(2001, 2, 3, 4, 8, 0));
    EXPECT_TRUE(fs::is_directory(dir.path() / "d"));
}

// ---------------------------------------------------------------- unreadable files

bool can_read_mode_000(const TempDir& dir) {
    // Tries an actual open instead of looking at the user id, since a capability can grant the
    // same access to a user who is not root.
    const std::string probe = dir / "probe";
    write(probe, "p");
    ::chmod(probe.c_str(), 0);
    const int fd = ::open(probe.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    ::chmod(probe.c_str(), 0600);
    ::unlink(probe.c_str());
    return fd >= 0;
}

TEST(DiskUnreadable, AnswersAsAMissingFileWithoutReporting) {
    TempDir dir;
    if (can_read_mode_000(dir))
        GTEST_SKIP() << "this process reads files whatever their mode (root or CAP_DAC_OVERRIDE)";
    const std::string locked = dir / "locked.txt";
    write(locked, "secret,parts");
    ::chmod(locked.c_str(), 0);
    RecordingHost host;
    Engine e(&host);
    // A file that cannot be opened loads as an empty text, not as "no value". The latter belongs
    // to files that open and then fail while being read.
    EXPECT_EQ(disk(e, "file load", {locked}), "");
    EXPECT_EQ(disk(e, "file load decode", {locked}), "");
    EXPECT_EQ(disk(e, "file exists", {locked}), "0");
    EXPECT_EQ(disk(e, "file size", {locked}), "-1");
    EXPECT_EQ(disk(e, "file date get", {locked}), "-1");
    EXPECT_EQ(disk(e, "file copy", {locked, dir / "copy.txt"}), "0");
    // The refused copy must not leave an empty target behind, and the same goes for the compressed
    // file further down.
    EXPECT_FALSE(fs::exists(dir / "copy.txt"));
    EXPECT_EQ(disk(e, "file move", {locked, dir / "moved.txt"}), "0");
    EXPECT_EQ(disk(e, "file compress", {locked, dir / "c.z"}), "0");
    EXPECT_FALSE(fs::exists(dir / "c.z"));
    EXPECT_TRUE(host.errors.empty());
    ::chmod(locked.c_str(), 0600);
    // The mode was restored just above so that the test itself can read the file. The failed move
    // must have kept it.
    EXPECT_EQ(read(locked), "secret,parts");
}

// ---------------------------------------------------------------- read-only destinations

// A file nobody may write stays as it is, whoever runs the engine.
TEST(DiskReadOnly, DestinationIsNeverWritten) {
    TempDir dir;
    const std::string ro = dir / "ro.txt";
    const std::string src = dir / "src.txt";
    write(ro, "original");
    write(src, "replacement");
    ::chmod(ro.c_str(), 0444);
    // A date far in the past, so that any write, which would stamp the current time, shows up in
    // the comparison at the end.
    const std::time_t old = local_time(2001, 2, 3, 4, 5, 6);
    // The owner may set a file's times whatever its mode, so this works on a file already made
    // read-only.
    set_mtime(ro, old);
    RecordingHost host;
    Engine e(&host);
    // "^^" separates elements, so the array holds "x" and "y".
    e.vars.set_whole(e.vars.find_or_create("arr"), "x^^y");

    // The saves and the merge are judged by the file's content afterwards. The statements from
    // copy to delete also answer "0".
    disk(e, "file save", {ro, "new"});
    disk(e, "file save encode", {ro, "new"});
    disk(e, "file save array", {ro, "arr"});
    disk(e, "file save array encode", {ro, "arr"});
    disk(e, "file merge", {src, src, ro});
    EXPECT_EQ(disk(e, "file copy", {src, ro}), "0");
    EXPECT_EQ(disk(e, "file move", {src, ro}), "0");
    EXPECT_EQ(disk(e, "file compress", {src, ro}), "0");
    EXPECT_EQ(disk(e, "file delete", {ro}), "0");
    // An empty date means now, and the next statement would move the date to five days from now.
    // Either would change the old date.
    disk(e, "file date set", {ro, ""});
    disk(e, "file older", {ro, "5000"});

    EXPECT_EQ(read(ro), "original");
    EXPECT_EQ(mtime(ro), old);
    EXPECT_EQ(read(src), "replacement");  // the failed move kept its source
    EXPECT_TRUE(host.errors.empty());     // cannot be created: silently not written

    // Clears the read-only state. The same kind of save then goes through, which shows that the
    // mode was what stopped the earlier ones.
    disk(e, "folder setassystem", {ro});
    disk(e, "file save", {ro, "writable again"});
    EXPECT_EQ(read(ro), "writable again");
}

TEST(DiskReadOnly, CopyOfAReadOnlySourceIsWritableAndKeepsTheDate) {
    TempDir dir;
    const std::string src = dir / "src.txt";
    write(src, "content");
    ::chmod(src.c_str(), 0444);
    const std::time_t when = local_time(2010, 6, 7, 8, 9, 10);
    set_mtime(src, when);
    Engine e;
    ASSERT_EQ(disk(e, "file copy", {src, dir / "dst.txt"}), "1");
    struct stat st{};
    ASSERT_EQ(::stat((dir / "dst.txt").c_str(), &st), 0);
    // The source's 0444 mode is not carried over to the copy, while its modification time, checked
    // next, is.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(st.st_mtime, when);
    EXPECT_EQ(read(dir / "dst.txt"), "content");
}

TEST(DiskReadOnly, ReadOnlySourceOfAMoveStaysAndTheCopyRemains) {
    TempDir dir;
    const std::string src = dir / "src.txt";
    write(src, "content");
    ::chmod(src.c_str(), 0444);
    Engine e;
    // The copying half succeeds and the removal of the read-only source is refused. The answer is
    // "0" even though the destination now exists, so a script cannot take "0" to mean that nothing
    // was written.
    EXPECT_EQ(disk(e, "file move", {src, dir / "dst.txt"}), "0");
    EXPECT_EQ(read(src), "content");
    EXPECT_EQ(read(dir / "dst.txt"), "content");
}

// ---------------------------------------------------------------- links, pipes, devices

TEST(DiskLinks, ListingsWithLinkLoopsEndAndSortEveryEntry) {
    TempDir dir;
    const fs::path d = dir.path() / "d";
    fs::create_directories(d / "real");
    write((d / "file.txt").string(), "f");
    // The first argument is the target, resolved from the folder that holds the link. These two
    // point at each other, so following either one never reaches a file.
    fs::create_symlink("loop_b", d / "loop_a");
    fs::create_symlink("loop_a", d / "loop_b");
    fs::create_symlink("self", d / "self");
    fs::create_symlink("real", d / "to_real");
    fs::create_symlink("..", d / "real" / "up");  // a cycle through a folder link
    // The target does not exist. The link is still listed as a file, like the loops.
    fs::create_symlink("nowhere", d / "dangling");
    Engine e;
    // Both listings use the same pattern, so each entry has to turn up in one of them: links to
    // folders with the folders, unreachable links with the files.
    disk(e, "file list", {(d / "*").string(), "files"});
    disk(e, "folder list", {(d / "*").string(), "dirs"});
    // A link is an entry of its own: when its target cannot be reached it is no folder.
    EXPECT_EQ(sorted(elements(e, "files")),
              (std::vector<std::string>{"dangling", "file.txt", "loop_a", "loop_b", "self"}));
    EXPECT_EQ(sorted(elements(e, "dirs")), (std::vector<std::string>{"real", "to_real"}));
    // Each "real/up" leads back to d, so this path ends in d again and must give the same two
    // folders as the listing above.
    disk(e, "folder list", {(d / "real" / "up" / "real" / "up" / "*").string(), "deep"});
    EXPECT_EQ(sorted(elements(e, "deep")), (std::vector<std::string>{"real", "to_real"}));

    // A loop in the folder part finds nothing.
    e.vars.set_whole(e.vars.find_or_create("viafiles"), "kept");
    // Filled beforehand to show what an empty result does to an array. The file listing leaves its
    // array alone, while the folder listing empties element 0 and keeps the rest.
    e.vars.set_whole(e.vars.find_or_create("viadirs"), "was^^kept");
    disk(e, "file list", {(d / "loop_a" / "*").string(), "viafiles"});
    disk(e, "folder list", {(d / "loop_a" / "*").string(), "viadirs"});
    EXPECT_EQ(elements(e, "viafiles"), std::vector<std::string>{"kept"});
    EXPECT_EQ(elements(e, "viadirs"), (std::vector<std::string>{"", "kept"}));

    EXPECT_EQ(disk(e, "file exists", {(d / "loop_a").string()}), "0");
    EXPECT_EQ(disk(e, "file load", {(d / "self").string()}), "");
    // The pattern matches loop_a and loop_b, but neither leads to a folder. "to_*" finds to_real,
    // whose target is one.
    EXPECT_EQ(disk(e, "folder exists", {(d / "loop_*").string()}), "0");
    EXPECT_EQ(disk(e, "folder exists", {(d / "to_*").string()}), "1");
    // delete removes the link, never what it points to
    EXPECT_EQ(disk(e, "file delete", {(d / "to_real").string()}), "1");
    EXPECT_TRUE(fs::is_directory(d / "real"));
    // Deleting works on the link itself, so it succeeds even where following the link is
    // impossible.
    EXPECT_EQ(disk(e, "file delete", {(d / "loop_a").string()}), "1");
}

TEST(DiskLinks, PipesAndDevicesAreNotFilesAndNothingBlocks) {
    TempDir dir;
    const std::string fifo = dir / "pipe";
    // Opening a pipe normally waits for a process at the other end, and there is none here. A
    // statement that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write(dir / "a.txt", "abc");
    RecordingHost host;
    Engine e(&host);
    EXPECT_EQ(disk(e, "file load", {fifo}), "");
    EXPECT_EQ(disk(e, "file exists", {fifo}), "0");
    EXPECT_EQ(disk(e, "file size", {fifo}), "-1");
    // The save gives no answer to check. Returning at all, with no error reported, is the result
    // wanted.
    disk(e, "file save", {fifo, "into a pipe"});
    disk(e, "file merge", {dir / "a.txt", dir / "a.txt", fifo});
    EXPECT_EQ(disk(e, "file copy", {dir / "a.txt", fifo}), "0");
    EXPECT_EQ(disk(e, "file compress", {dir / "a.txt", fifo}), "0");
    // Here the pipe is the source. The statement must refuse it before creating the target, as the
    // last check confirms.
    EXPECT_EQ(disk(e, "file compress", {fifo, dir / "p.z"}), "0");
    EXPECT_EQ(disk(e, "file expand", {fifo, dir / "p.out"}), "0");
    // This device never runs out of bytes, so a load that read until the end would not finish.
    EXPECT_EQ(disk(e, "file load", {"/dev/zero"}), "");
    EXPECT_EQ(disk(e, "file exists", {"/dev/null"}), "0");
    EXPECT_TRUE(host.errors.empty());
    EXPECT_FALSE(fs::exists(dir / "p.z"));
}

// ---------------------------------------------------------------- read and write failures

// Writes beyond this many bytes fail with EFBIG while the guard lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default, passing the limit raises SIGXFSZ, which ends the process. With the signal
        // ignored the write fails with an error instead, so this must come before the limit is
        // lowered.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Undoes the constructor in reverse: the limit goes back first, so the signal is still ignored
    // for as long as the low limit is in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// One statement that has to fail halfway through writing, with the error message it must report.
struct WriteFailRow {
    const char* name;
    std::string words;
    std::vector<std::string> args;  // "$" stands for the folder
    std::string message;
};

class DiskWriteFailure : public ::testing::TestWithParam<WriteFailRow> {};

TEST_P(DiskWriteFailure, IsReportedAndYieldsNoValue) {
    const WriteFailRow& r = GetParam();
    TempDir dir;
    // Well over the limit of 4096 bytes set below. The file is written before the limit applies,
    // or the test could not create its own input.
    const std::string big(10000, 'b');
    write(dir / "big.txt", big);
    RecordingHost host;
    Engine e(&host);
    // Two large elements, so that the rows saving the array pass the limit as well.
    const int arr = e.vars.find_or_create("arr");
    e.vars.set_element(arr, 0, big);
    e.vars.set_element(arr, 1, big);
    std::vector<std::string> args;
    // Copies each argument because the row is constant. Only the first "$" is replaced, which is
    // enough for a path that starts with it.
    for (std::string a : r.args) {
        if (const auto at = a.find('$'); at != std::string::npos)
            a.replace(at, 1, dir.path().string());
        args.push_back(a);
    }
    // Declared outside the block so that it outlives the limit. The limit covers the whole
    // process, so it is held for the one statement and lifted before results are checked.
    ResultText result;
    {
        FileSizeLimit limit(4096);
        result = disk(e, r.words, args);
    }
    // A failed write gives no value and exactly one error, unlike copy and compress, which answer
    // "0" quietly.
    EXPECT_EQ(result, kNone) << r.name;
    EXPECT_EQ(host.errors, std::vector<std::string>{r.message}) << r.name;
}

// Merge has a message of its own, while the four kinds of save share one.
INSTANTIATE_TEST_SUITE_P(
    Disk, DiskWriteFailure,
    ::testing::Values(
        WriteFailRow{"save", "file save", {"$/out.txt", std::string(10000, 's')},
                     "Cannot write file."},
        WriteFailRow{"save_encode", "file save encode", {"$/out.txt", std::string(10000, 's')},
                     "Cannot write file."},
        WriteFailRow{"save_array", "file save array", {"$/out.txt", "arr"}, "Cannot write file."},
        WriteFailRow{"save_array_encode", "file save array encode", {"$/out.txt", "arr"},
                     "Cannot write file."},
        WriteFailRow{"merge", "file merge", {"$/big.txt", "$/big.txt", "$/out.txt"},
                     "Cannot merge file."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DiskWriteFailureQuiet, CopyAndCodecAnswerZeroAndLeaveNoPartialCopy) {
    TempDir dir;
    // Bytes the codec cannot shrink much, so its output passes the limit too.
    std::string noise(100000, '\0');
    std::uint32_t x = 12345;
    // A simple generator that wraps at 32 bits. The fixed start value gives the same bytes in each
    // run, and the top byte is used because the low bits of such a generator repeat quickly.
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    write(dir / "big.bin", noise);
    RecordingHost host;
    Engine e(&host);
    ResultText copied, compressed;
    {
        // One limit covers both statements, which write their targets separately.
        FileSizeLimit limit(4096);
        copied = disk(e, "file copy", {dir / "big.bin", dir / "copy.bin"});
        compressed = disk(e, "file compress", {dir / "big.bin", dir / "big.z"});
    }
    EXPECT_EQ(copied, "0");
    // The bytes that fitted under the limit must not remain as a file that looks like a finished
    // copy.
    EXPECT_FALSE(fs::exists(dir / "copy.bin"));
    EXPECT_EQ(compressed, "0");
    EXPECT_TRUE(host.errors.empty());
}

// /proc/self/mem opens as a regular file and fails at its first byte.
TEST(DiskReadFailure, LoadsReportCannotRead) {
    RecordingHost host;
    Engine e(&host);
    // Given content beforehand to show that a load that fails leaves the array untouched.
    e.vars.set_whole(e.vars.find_or_create("arr"), "a^^b");
    // The open succeeds here, so the failure is reported. A file that cannot be opened gives ""
    // without a message.
    EXPECT_EQ(disk(e, "file load", {"/proc/self/mem"}), kNone);
    EXPECT_EQ(disk(e, "file load decode", {"/proc/self/mem"}), kNone);
    EXPECT_EQ(disk(e, "file load array", {"/proc/self/mem", "arr"}), kNone);
    EXPECT_EQ(elements(e, "arr"), (std::vector<std::string>{"a", "b"}));
    // One message for each of the three loads, and none for reading the array.
    EXPECT_EQ(host.errors, std::vector<std::string>(3, "Cannot read file."));
}

// ---------------------------------------------------------------- big texts and zero bytes

TEST(DiskBigText, FiftyMegabytesLoadWholeAndStopAtAZeroByte) {
    TempDir dir;
    std::string text(50u << 20, 'x');
    // Puts a line end at 99, 199 and so on. The text has 52428800 bytes, a multiple of 100, so its
    // very last byte is a line end too.
    for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
    write(dir / "big.txt", text);
    Engine e;
    const ResultText loaded = disk(e, "file load", {dir / "big.txt"});
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->size(), text.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 50 megabytes.
    EXPECT_TRUE(*loaded == text);
    EXPECT_EQ(disk(e, "file size", {dir / "big.txt"}), std::to_string(text.size()));

    // The third argument is the separator at which the text is split into elements.
    disk(e, "file load array", {dir / "big.txt", "lines", "\n"});
    const Variable& v = e.vars.at(e.vars.find("lines"));
    // 52428800 / 100 gives 524288 line ends and so 524289 elements. The last one follows the final
    // line end and is empty.
    EXPECT_EQ(v.highest + 1, static_cast<std::int64_t>(text.size() / 100 + 1));
    EXPECT_EQ(v.elements[0], std::string(99, 'x'));
    EXPECT_EQ(v.elements[static_cast<std::size_t>(v.highest)], std::string(text.size() % 100, 'x'));

    // The file keeps its full size, but a load must now return only the 26214400 bytes before the
    // zero.
    text[25u << 20] = '\0';
    write(dir / "big.txt", text);
    const ResultText cut = disk(e, "file load", {dir / "big.txt"});
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->size(), std::size_t{25} << 20);
}

TEST(DiskZeroBytes, MergeWritesTheTextsOnly) {
    TempDir dir;
    // Explicit lengths keep the zero bytes and what follows them. As texts, the first file is "ab"
    // and the second is empty.
    write(dir / "a.bin", std::string("ab\0cd", 5));
    write(dir / "b.bin", std::string("\0\0xy", 4));
    Engine e;
    disk(e, "file merge", {dir / "a.bin", dir / "b.bin", dir / "out.bin"});
    EXPECT_EQ(read(dir / "out.bin"), "ab");
    // The reversed order shows that each input is cut on its own. Joining the raw bytes first and
    // cutting afterwards would give an empty file here.
    disk(e, "file merge", {dir / "b.bin", dir / "a.bin", dir / "out.bin"});
    EXPECT_EQ(read(dir / "out.bin"), "ab");
}

TEST(DiskZeroBytes, DecodeReadsThroughZerosAndStopsAtAComplementedZero) {
    TempDir dir;
    write(dir / "enc.bin", std::string("\x9E\0\x9D\xFF\x9C", 5));
    Engine e;
    // Decoding complements each byte: 9E gives "a", 00 gives FF, 9D gives "b", and FF gives 00,
    // which ends the text before 9C is used. The literal is split because "\xFFb" would be read as
    // a single escape.
    EXPECT_EQ(disk(e, "file load decode", {dir / "enc.bin"}), std::string("a\xFF" "b", 3));
    // A plain load stops at the stored zero byte, through which the decoding load reads.
    EXPECT_EQ(disk(e, "file load", {dir / "enc.bin"}), "\x9E");
    EXPECT_EQ(disk(e, "file size", {dir / "enc.bin"}), "5");
    disk(e, "file save encode", {dir / "out.bin", std::string("a\xFF" "b", 3)});
    // Encoding is the same complement in the other direction, and no end mark is added: three
    // bytes in, three bytes out.
    EXPECT_EQ(read(dir / "out.bin"), std::string("\x9E\0\x9D", 3));
}

// ---------------------------------------------------------------- many matches

TEST(DiskManyMatches, EveryMatchIsStoredOnce) {
    TempDir dir;
    constexpr int kFiles = 5000;
    // A set, because the order in which a folder lists its entries is not fixed.
    std::set<std::string> want;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "n" + std::to_string(i) + ".log";
        write(dir / name, "");
        want.insert(name);
    }
    // These files do not match "*.log". The folder made next does match by name but is not a file,
    // so neither may appear in the array.
    for (int i = 0; i < 50; ++i) write(dir / ("other" + std::to_string(i) + ".txt"), "");
    fs::create_directories(dir.path() / "folder.log");
    Engine e;
    const int pos = e.vars.find_or_create("names");
    e.vars.set_element(pos, kFiles + 10, "beyond");  // elements past the matches keep their text
    disk(e, "file list", {dir / "*.log", "names"});
    const Variable& v = e.vars.at(pos);
    // Exactly the first 5000 elements are taken. A file stored twice or left out would make this
    // set differ from the wanted one.
    const std::set<std::string> got(v.elements.begin(), v.elements.begin() + kFiles);
    EXPECT_EQ(got, want);
    // Storing fewer matches than the array already had elements does not shorten it.
    EXPECT_EQ(v.highest, kFiles + 10);
    EXPECT_EQ(v.elements[kFiles + 10], "beyond");
}

// ---------------------------------------------------------------- dates

struct DateRow {
    const char* name;
    int y, mo, d, h, mi, s;  // the file's local modification time
    std::string packed;      // empty: the fields packed
};

class DiskDates : public ::testing::TestWithParam<DateRow> {};

TEST_P(DiskDates, GetPacksTheLocalModificationTime) {
    const DateRow& r = GetParam();
    TempDir dir;
    write(dir / "f", "x");
    // The time is built from local clock fields, so the expected numbers hold in whatever time
    // zone the tests run.
    set_mtime(dir / "f", local_time(r.y, r.mo, r.d, r.h, r.mi, r.s));
    Engine e;
    const std::string want =
        r.packed.empty() ? std::to_string(packed(r.y, r.mo, r.d, r.h, r.mi, r.s)) : r.packed;
    EXPECT_EQ(disk(e, "file date get", {dir / "f"}), want) << r.name;
}

// Seconds are stored halved, so 7 reads back as 6. In 2044 the year field is 64, which sets bit
// 31: 2162688 - 2147483648 = -2145320960. A date before 1980 has no packed form and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Disk, DiskDates,
    ::testing::Values(DateRow{"seconds_halved", 2001, 2, 3, 4, 5, 6, ""},
                      DateRow{"odd_second_cut", 2001, 2, 3, 4, 5, 7,
                              std::to_string(packed(2001, 2, 3, 4, 5, 6))},
                      DateRow{"first_day_1980", 1980, 1, 1, 0, 0, 0, "2162688"},
                      DateRow{"leap_day", 2024, 2, 29, 23, 59, 58, ""},
                      DateRow{"year_2044_is_negative", 2044, 1, 1, 0, 0, 0, "-2145320960"},
                      DateRow{"before_1980", 1979, 12, 31, 23, 0, 0, "-1"}),
    [](const auto& row) { return std::string(row.param.name); });

// The packed date is an integer argument, read in single precision like every other:
// these dates have no bits below bit 7 (even minutes by four, no seconds), so they pass
// unchanged.
TEST(DiskDateSet, PackedDatesSetTheTimeAndImpossibleOnesAreIgnored) {
    TempDir dir;
    const std::string f = dir / "f";
    write(f, "x");
    Engine e;
    // The number is 709042432. Single precision holds only multiples of 64 at that size, and this
    // is one.
    disk(e, "file date set", {f, std::to_string(packed(2001, 2, 3, 4, 8, 0))});
    EXPECT_EQ(mtime(f), local_time(2001, 2, 3, 4, 8, 0));
    // In order: month 13, month 0, 31 April, 29 February in a common year, hour 24, minute 60, and
    // a zero with neither month nor day. Each value still fits its bit field, so it reaches the
    // engine as meant and has to be refused there, not carried over into the next month, day or
    // hour.
    for (const std::int32_t bad : {packed(2001, 13, 3, 4, 8, 0), packed(2001, 0, 3, 4, 8, 0),
                                   packed(2001, 4, 31, 4, 8, 0), packed(2001, 2, 29, 4, 8, 0),
                                   packed(2001, 2, 3, 24, 8, 0), packed(2001, 2, 3, 4, 60, 0),
                                   0}) {
        disk(e, "file date set", {f, std::to_string(bad)});
        EXPECT_EQ(mtime(f), local_time(2001, 2, 3, 4, 8, 0)) << bad;
    }
    // the argument is an integer expression; 65536 is one in the day field
    disk(e, "file date set", {f, std::to_string(packed(2000, 2, 28, 0, 0, 0)) + "+65536"});
    // 2000 is a leap year, so adding one to day 28 gives the valid 29 February.
    EXPECT_EQ(mtime(f), local_time(2000, 2, 29, 0, 0, 0));
    // a folder keeps its date
    fs::create_directories(dir.path() / "sub");
    const std::time_t folder_time = mtime(dir / "sub");
    disk(e, "file date set", {dir / "sub", std::to_string(packed(2001, 2, 3, 4, 8, 0))});
    EXPECT_EQ(mtime(dir / "sub"), folder_time);
}

TEST(DiskDateSet, EmptyDateIsNow) {
    TempDir dir;
    const std::string f = dir / "f";
    write(f, "x");
    set_mtime(f, local_time(2001, 2, 3, 4, 5, 6));
    Engine e;
    // The clock runs on during the statement, so the new date is checked against a moment before
    // and a moment after.
    const std::time_t before = std::time(nullptr);
    disk(e, "file date set", {f, ""});
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(mtime(f), before);
    EXPECT_LE(mtime(f), after);
}

// The amount is in thousandths of a day, and days is the whole number that must remain of it.
struct OlderRow {
    const char* name;
    std::string amount;
    int days;
};

class DiskOlder : public ::testing::TestWithParam<OlderRow> {};

// The same clock time, `days` calendar days from `t`.
std::time_t plus_days(std::time_t t, int days) {
    // Works on calendar fields, since adding 86400 seconds per day would be an hour off across a
    // change of daylight saving time. localtime_r need not load the time zone itself, so that is
    // done first.
    std::tm tm{};
    ::tzset();
    ::localtime_r(&t, &tm);
    // The day may leave the month, for example 31 + 30. mktime then carries it over into the right
    // month and year.
    tm.tm_mday += days;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST_P(DiskOlder, MovesTheDateByWholeDaysFromNow) {
    const OlderRow& r = GetParam();
    TempDir dir;
    const std::string f = dir / "f";
    write(f, "x");
    // Set far from today, so that a result counted from the file's own date would fall outside the
    // bounds.
    set_mtime(f, local_time(2001, 2, 3, 4, 5, 6));
    Engine e;
    const std::time_t before = std::time(nullptr);
    disk(e, "file older", {f, r.amount});
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(mtime(f), plus_days(before, r.days)) << r.name;
    EXPECT_LE(mtime(f), plus_days(after, r.days)) << r.name;
}

// Fractions are cut towards zero: 1500 moves one day, 999 none, and -1999 one day back. Text that
// is no number counts as 0 and so sets the date to now.
INSTANTIATE_TEST_SUITE_P(Disk, DiskOlder,
                         ::testing::Values(OlderRow{"zero", "0", 0}, OlderRow{"one_and_a_half", "1500", 1},
                                           OlderRow{"minus_two", "-2000", -2},
                                           OlderRow{"below_one_day", "999", 0},
                                           OlderRow{"minus_below_one_day", "-1999", -1},
                                           OlderRow{"thirty", "30000", 30},
                                           OlderRow{"not_a_number", "soon", 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------- folders

TEST(DiskFolderRemove, RemovesOnlyEmptyFoldersAndReturnsToTheWorkFolder) {
    TempDir dir;
    KeepCurrentFolder keep;
    fs::create_directories(dir.path() / "empty");
    fs::create_directories(dir.path() / "full");
    write(dir / "full/f", "x");
    fs::create_directories(dir.path() / "work");
    Engine e;
    e.work_folder = dir / "work";
    // Starts away from the work folder, so the check after the removal can only pass if the engine
    // changed the current folder.
    fs::current_path("/");
    EXPECT_EQ(disk(e, "folder remove", {as_script_path(dir / "empty")}), "1");
    EXPECT_FALSE(fs::exists(dir.path() / "empty"));
    EXPECT_EQ(fs::current_path(), dir.path() / "work");
    // A folder with content is refused, and its file must still be there. A plain file and a
    // missing path are refused as well.
    EXPECT_EQ(disk(e, "folder remove", {dir / "full"}), "0");
    EXPECT_TRUE(fs::exists(dir.path() / "full" / "f"));
    EXPECT_EQ(disk(e, "folder remove", {dir / "full/f"}), "0");
    EXPECT_EQ(disk(e, "folder remove", {dir / "missing"}), "0");
}

TEST(DiskFolderRemove, RelativePathsNameFoldersBelowTheRoot) {
    TempDir dir;
    KeepCurrentFolder keep;
    fs::create_directories(dir.path() / "sub");
    // The current folder holds an empty "sub", which a lookup from here would remove.
    fs::current_path(dir.path());
    Engine e;
    // "sub" is looked for at the root, not in the current folder
    EXPECT_EQ(disk(e, "folder remove", {"sub"}), "0");
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub"));
    EXPECT_EQ(fs::current_path(), dir.path());
    // a relative path that leads from the root into the folder reaches it
    const std::string from_root = (dir.path() / "sub").string().substr(1);
    EXPECT_EQ(disk(e, "folder remove", {from_root}), "1");
    EXPECT_FALSE(fs::exists(dir.path() / "sub"));
}

TEST(DiskFolderSetAsSystem, ClearsReadOnlyOfFilesAndFolders) {
    TempDir dir;
    write(dir / "f", "x");
    fs::create_directories(dir.path() / "d");
    ::chmod((dir / "f").c_str(), 0444);
    ::chmod((dir / "d").c_str(), 0555);
    Engine e;
    disk(e, "folder setassystem", {dir / "f"});
    disk(e, "folder setassystem", {dir / "d"});
    struct stat st{};
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    // Write permission for the owner is what counts as no longer read-only, for the file here and
    // for the folder below.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(::stat((dir / "d").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(read(dir / "f"), "x");
}

// ---------------------------------------------------------------- drives

TEST(DiskDrives, OnlyCExists) {
    Engine e;
    EXPECT_EQ(disk(e, "drive list"), "C");
    // Goes through all 26 letters. The forms "X:\" and a lower-case letter alone must give the
    // same type.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string letter(1, c), lower(1, static_cast<char>(c - 'A' + 'a'));
        const ResultText type = disk(e, "drive type", {letter + ":\\"});
        EXPECT_EQ(type, disk(e, "drive type", {lower})) << c;
        // What drive C reports depends on the machine, so its answers are only compared with those
        // of a drive that does not exist.
        if (c == 'C') {
            EXPECT_NE(type, "Does not exist");
            EXPECT_NE(disk(e, "drive sysname", {letter}), "");
            EXPECT_NE(disk(e, "drive totalspace", {letter, "1"}), "0");
        } else {
            // The space and text queries answer "0" or "" for a missing drive and do not fail.
            EXPECT_EQ(type, "Does not exist") << c;
            EXPECT_EQ(disk(e, "drive freespace", {letter}), "0") << c;
            EXPECT_EQ(disk(e, "drive label", {letter}), "") << c;
            EXPECT_EQ(disk(e, "drive sysname", {letter}), "") << c;
        }
    }
}

// ---------------------------------------------------------------- dialogs

TEST(DiskDialogs, HeadlessReportsNotAvailableAndYieldsNoValue) {
    RecordingHost host;
    Engine e(&host);
    EXPECT_EQ(disk(e, "dialogbox open", {"t"}), kNone);
    EXPECT_EQ(disk(e, "dialogbox save", {"t"}), kNone);
    EXPECT_EQ(disk(e, "dialogbox folder", {"", "p"}), kNone);
    // Only asks for a remembered number and opens no dialog, so four statements leave just three
    // errors.
    EXPECT_EQ(disk(e, "dialogbox save getfilter"), "0");
    EXPECT_EQ(host.errors, std::vector<std::string>(3, "File dialogs are not available."));
}

TEST(DiskDialogs, OpenBuildsTheRequestFromTheStatement) {
    DialogHost host;
    host.answer = accepted({"/home/u/a.txt"}, 1);
    Engine e(&host);
    // The third argument of the statement names this array. Its elements are taken in pairs of
    // label and pattern, and the last one has no partner and is dropped.
    e.vars.set_whole(e.vars.find_or_create("flt"), "Texts^^*.txt^^All^^*.*^^unpaired");
    EXPECT_EQ(disk(e, "dialogbox open", {"Pick one", "c:\\tmp", "flt", "txt", "a.txt"}),
              "/home/u/a.txt");
    ASSERT_EQ(host.requests.size(), 1u);
    const FileDialogRequest& r = host.requests[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(r.title, "Pick one");
    // The start folder is converted like any other script path, from "c:\tmp" to "/tmp".
    EXPECT_EQ(r.initial_dir, "/tmp");
    EXPECT_EQ(r.default_ext, "txt");
    EXPECT_EQ(r.file_name, "a.txt");
    EXPECT_FALSE(r.multi_select);
    using F = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.filters, (F{{"Texts", "*.txt"}, {"All", "*.*"}}));
    EXPECT_EQ(r.filter_index, 1);
    EXPECT_TRUE(host.errors.empty());
}

TEST(DiskDialogs, MultiSelectJoinsTheChosenFiles) {
    DialogHost host;
    host.answer = accepted({"/d/a.txt", "/d/b.txt", "/d/c d.txt"});
    Engine e(&host);
    // The sixth argument "1" allows several files. They come back as one text joined by "^^",
    // which leaves the blank in the last name intact.
    EXPECT_EQ(disk(e, "dialogbox open", {"t", "", "flt", "", "", "1"}),
              "/d/a.txt^^/d/b.txt^^/d/c d.txt");
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_TRUE(host.requests[0].multi_select);
    // a save dialog never chooses several
    disk(e, "dialogbox save", {"t", "", "flt", "", "", "1"});
    EXPECT_FALSE(host.requests[1].multi_select);
}

TEST(DiskDialogs, CancelledYieldsNoValueWithoutAnError) {
    DialogHost host;
    host.answer = cancelled();
    Engine e(&host);
    // The missing value looks the same to the script as it does without dialogs. The difference is
    // that a cancelled one reports no error.
    EXPECT_EQ(disk(e, "dialogbox open", {"t"}), kNone);
    EXPECT_EQ(disk(e, "dialogbox save", {"t"}), kNone);
    EXPECT_EQ(disk(e, "dialogbox folder", {"", "p"}), kNone);
    EXPECT_TRUE(host.errors.empty());
}

TEST(DiskDialogs, ShortFilterArraysKeepTheDialogsFilter) {
    DialogHost host;
    host.answer = cancelled();
    Engine e(&host);
    // Two elements make one full pair, which the open dialog takes over as its filter.
    e.vars.set_whole(e.vars.find_or_create("two"), "Pictures^^*.jpg;*.bmp");
    e.vars.set_whole(e.vars.find_or_create("one"), "lonely");
    disk(e, "dialogbox open", {"t", "", "two"});
    // One element makes no pair, so the request must repeat the filter of the previous open
    // dialog. The absent array in the next statement behaves the same.
    disk(e, "dialogbox open", {"t", "", "one"});
    disk(e, "dialogbox open", {"t", "", "absent"});
    disk(e, "dialogbox save", {"t", "", "one"});
    using F = std::vector<std::pair<std::string, std::string>>;
    ASSERT_EQ(host.requests.size(), 4u);
    const F pictures{{"Pictures", "*.jpg;*.bmp"}};
    EXPECT_EQ(host.requests[1].filters, pictures);
    EXPECT_EQ(host.requests[2].filters, pictures);
    EXPECT_EQ(host.requests[3].filters, F{});  // the save dialog has its own filter
    EXPECT_GE(e.vars.find("absent"), 0);      // an absent array is created
}

TEST(DiskDialogs, GetFilterRemembersTheLastConfirmedSave) {
    DialogHost host;
    Engine e(&host);
    e.vars.set_whole(e.vars.find_or_create("flt"), "A^^*.a^^B^^*.b^^C^^*.c");
    EXPECT_EQ(disk(e, "dialogbox save getfilter"), "0");
    // Only the number of the filter comes from the host. It is kept by the engine and read back
    // with getfilter.
    host.answer = accepted({"/x.b"}, 2);
    EXPECT_EQ(disk(e, "dialogbox save", {"t", "", "flt"}), "/x.b");
    EXPECT_EQ(disk(e, "dialogbox save getfilter"), "2");
    // a cancelled save and a confirmed open leave it
    host.answer = cancelled();
    // A different number in a cancelled answer, to show that it is ignored and not merely equal to
    // the old one.
    host.answer.filter_index = 3;
    disk(e, "dialogbox save", {"t", "", "flt"});
    host.answer = accepted({"/x.c"}, 3);
    disk(e, "dialogbox open", {"t", "", "flt"});
    EXPECT_EQ(disk(e, "dialogbox save getfilter"), "2");
    // the next save dialog starts at the filter chosen last
    host.answer = cancelled();
    disk(e, "dialogbox save", {"t", "", "flt"});
    // The request starts at 2, the number of the last confirmed save, not at the 3 seen since
    // then.
    EXPECT_EQ(host.requests.back().filter_index, 2);
    // a new engine starts afresh
    Engine other(&host);
    EXPECT_EQ(disk(other, "dialogbox save getfilter"), "0");
}

TEST(DiskDialogs, EventsDuringTheDialogDoNotChangeItsStatement) {
    DialogHost host;
    Engine e(&host);
    host.answer = accepted({"/chosen.txt"}, 1);
    // While the dialog is open another statement runs and refills the statement slots.
    host.while_open = [&] { disk(e, "file exists", {"/nonexistent/other"}); };
    // The inner statement clears and refills the engine's header and argument slots, so the engine
    // must have taken what it needs from them before it opens the dialog.
    EXPECT_EQ(disk(e, "dialogbox save", {"Title", "", "flt"}), "/chosen.txt");
    // The number is stored only if the engine still knows afterwards that the outer statement was
    // a save.
    EXPECT_EQ(disk(e, "dialogbox save getfilter"), "1");
}

TEST(DiskDialogs, OpenAndSaveMakeTheWorkFolderCurrentAgain) {
    TempDir dir;
    KeepCurrentFolder keep;
    DialogHost host;
    Engine e(&host);
    // The engine goes back to this folder, not to whichever one was current before the dialog.
    e.work_folder = dir.path().string();
    host.while_open = [] { fs::current_path("/"); };  // a dialog that browsed elsewhere
    host.answer = accepted({"/a"});
    disk(e, "dialogbox open", {"t"});
    EXPECT_EQ(fs::current_path(), dir.path());
    // Moves away again, so that the second check depends on the save dialog alone.
    fs::current_path("/");
    disk(e, "dialogbox save", {"t"});
    EXPECT_EQ(fs::current_path(), dir.path());
}

TEST(DiskDialogs, FolderDialogPassesItsOptionsAndOwner) {
    DialogHost host;
    host.answer = accepted({"/home/u/pics"});
    Engine e(&host);
    // The arguments are owner, title, new style, start folder, include files and edit box. A "1"
    // switches an option on.
    EXPECT_EQ(disk(e, "dialogbox folder", {"3", "Choose", "1", "c:\\home\\u", "1", "1"}),
              "/home/u/pics");
    // Options given as "0" and an empty owner must arrive as off and empty, with nothing left over
    // from the first request.
    disk(e, "dialogbox folder", {"", "Plain", "0", "", "0", "0"});
    ASSERT_EQ(host.requests.size(), 2u);
    const FileDialogRequest& a = host.requests[0];
    EXPECT_EQ(a.kind, FileDialogRequest::Kind::Folder);
    EXPECT_EQ(a.owner, "3");
    EXPECT_EQ(a.title, "Choose");
    EXPECT_TRUE(a.new_style);
    EXPECT_EQ(a.initial_dir, "/home/u");
    EXPECT_TRUE(a.include_files);
    EXPECT_TRUE(a.edit_box);
    const FileDialogRequest& b = host.requests[1];
    EXPECT_EQ(b.owner, "");
    EXPECT_FALSE(b.new_style || b.include_files || b.edit_box);
    EXPECT_EQ(b.initial_dir, "");
}

TEST(DiskDialogs, FolderDialogWithAnInvalidOwnerReports) {
    DialogHost host;
    host.answer.available = true;
    // The host judges the owner. The engine turns this flag into the message checked below and
    // returns no value.
    host.answer.bad_owner = true;
    Engine e(&host);
    EXPECT_EQ(disk(e, "dialogbox folder", {"300", "Choose"}), kNone);
    EXPECT_EQ(host.errors, std::vector<std::string>{"The window index is invalid."});
}

// ---------------------------------------------------------------- command words

TEST(DiskWords, UnknownWordsCallTheScriptsFunction) {
    RecordingHost host;
    Engine e(&host);
    // Some of these have one word too many, others stop too early or end in an unknown word. None
    // may run as the shorter statement it resembles.
    for (const char* words : {"file shred", "file load gzip", "file save array append",
                              "file date", "folder", "drive letters", "dialogbox print",
                              "file load array append extra"}) {
        // Emptied for each statement, so each one has to report the error itself, and exactly
        // once.
        host.errors.clear();
        EXPECT_EQ(disk(e, words), kNone) << words;
        EXPECT_EQ(host.errors, std::vector<std::string>{"Syntax Error or Unknown keyword or function"})
            << words;
    }
}

}  // namespace
