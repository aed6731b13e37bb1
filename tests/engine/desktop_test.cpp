// The desktop around the engine without a display: the registry store shared by engines in
// several processes, the reg, path and shortcut families on an engine of the test's own,
// the counters of running engines, and the launcher files. Every test works in a private
// home, configuration, runtime and temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/settings_store.h"
#include "platform/desktop_launcher.h"
#include "platform/semaphores.h"
#include "script/engine.h"
#include "system/desktop_families.h"

namespace {

namespace fs = std::filesystem;
using vyr::Engine;
using vyr::Family;
using vyr::ResultText;
using vyr::gui::SettingsStore;
using vyr::platform::count_instances;
using vyr::platform::InstanceLock;

// Read once during static initialisation, before a SetUp points TMPDIR at a private folder.
// TearDown doesn't put the variable back, so reading it later would place a new root inside a
// folder that has already been removed. A relative or unset TMPDIR falls back to /tmp.
const std::string kStartTmp = [] {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && t[0] == '/' ? t : "/tmp");
}();

// A file that can't be opened gives an empty string and no error, so a launcher that is missing
// shows up as a failed "[Desktop Entry]" check in entries().
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Every regular file below `dir`.
std::vector<fs::path> files_below(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code forms keep this from throwing: a missing folder gives the end iterator at
    // once, and so an empty list. Links to folders are not followed.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path());
    return out;
}

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in the buffer itself, so the string has to be writable and
        // root_ is taken from it only after the call.
        std::string pattern = kStartTmp + "/vyr-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* d : {"home", "config", "run", "tmp"})
            fs::create_directories(root_ / d);
        // The XDG rules ask for a runtime folder that only its owner can enter. Replacing the mode
        // drops the group and other bits that the umask may have left.
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        // The environment belongs to the whole process and is inherited across fork, so the child
        // processes in the tests below work on the same private folders as their parent.
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        // With these unset, data falls back to .local/share below HOME, which the folder rows
        // expect. A value from the user's own session would lead outside the private root.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& f : files_below(root_))
            fs::permissions(f, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // Spelled out here and not asked of the store, so comparisons with it also pin down where the
    // store puts its files.
    fs::path registry() const { return root_ / "config" / "OrrelObjects" / "registry"; }

    // The store of `root` as an engine started later reads it: from the file alone. The
    // registry moves to a configuration folder of another name, whose files no reader of
    // this process has seen.
    std::optional<std::string> read_after_restart(const std::string& key, const std::string& name) {
        // The counter gives a new folder per call, restarts/1, then restarts/2, so a path is not
        // used twice within a test.
        const fs::path moved = root_ / "restarts" / std::to_string(++restarts_);
        fs::create_directories(moved / "OrrelObjects");
        fs::copy(registry(), moved / "OrrelObjects" / "registry", fs::copy_options::recursive);
        // The variable points at the copy only while the temporary store is made and read. It must
        // be set back before returning, or the test's later calls would work on the copy and leave
        // the real registry untouched.
        setenv("XDG_CONFIG_HOME", moved.c_str(), 1);
        auto value = SettingsStore("current_user").read_string(key, name);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        return value;
    }

    fs::path root_;
    int restarts_ = 0;
};

// ------------------------------------------------------------------ the registry store

struct ValueRow {
    const char* name;
    // A std::string and not a C string, because one row holds a zero byte in its middle.
    std::string value;
};

// The fixed seed makes the text the same in each run. Adding 0 to 94 to the blank gives codes 32
// to 126, the printable ASCII range, so quotes, backslashes, semicolons and equals signs turn up
// all through the 1,048,576 characters.
std::string one_megabyte() {
    std::string s;
    std::mt19937 random(7);
    while (s.size() < (1u << 20))
        s += static_cast<char>(' ' + random() % 95);
    return s;
}

TEST_F(DesktopTest, ValuesComeBackExactlyAfterARestart) {
    // The zero byte row passes its length, 3, since a plain literal would end after "a". The UTF-8
    // row splits its literal because a hex escape takes as many hex digits as follow: "\x9Fe"
    // would be read as one escape too large for a char.
    const ValueRow rows[] = {
        {"plain", "hello"},
        {"empty", ""},
        {"one megabyte", one_megabyte()},
        {"line breaks and equals", "a=b\nc = d\r\n[section]\n=\n"},
        {"blanks at both ends", "  padded\t "},
        {"comment marks", "; not a comment # either"},
        {"quotes and backslashes", "\"q\" \\ \\\\ \\n"},
        {"commas", "a, b,c"},
        {"looks like a stored type", "@ByteArray(x)"},
        {"at sign alone", "@"},
        {"bytes that are not UTF-8", "\xFF\xFE caf\xE9"},
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F"
                  "e \xE2\x9C\x93"},
        {"zero byte", std::string("a\0b", 3)},
        {"digits with a leading zero", "007"},
    };
    SettingsStore store("current_user");
    for (const auto& row : rows)
        ASSERT_TRUE(store.write_string("Software\\Rows", row.name, row.value)) << row.name;
    // Reading starts after the last write, so a value spoilt by a later row is noticed too. The
    // results are optionals compared with strings, so a missing value fails even in the row whose
    // value is empty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(store.read_string("Software\\Rows", row.name), row.value);
        EXPECT_EQ(read_after_restart("Software\\Rows", row.name), row.value);
    }
}

TEST_F(DesktopTest, NamesCompareWithoutRegardToCase) {
    SettingsStore store("current_user");
    ASSERT_TRUE(store.write_string("Software\\MyApp\\Sound", "Volume", "7"));
    EXPECT_EQ(store.read_string("SOFTWARE\\myapp\\SOUND", "volume"), "7");
    // Written in a third spelling and read back in the first: the second write has to replace the
    // value, not add one beside it.
    ASSERT_TRUE(store.write_string("software\\MYAPP\\sound", "VOLUME", "8"));
    EXPECT_EQ(store.read_string("Software\\MyApp\\Sound", "Volume"), "8");
    // Removing the key takes the sub-key Sound and its value along.
    EXPECT_TRUE(store.remove_key("SOFTWARE\\MyApp"));
    EXPECT_FALSE(store.read_string("Software\\MyApp\\Sound", "Volume"));
}

// A value and a sub-key of one name are two things; keys exist without values, and a key
// stays when its last value or sub-key goes.
TEST_F(DesktopTest, KeysAndValuesKeepTheirOwnLives) {
    SettingsStore store("current_user");
    ASSERT_TRUE(store.write_string("A", "B", "value of A"));
    // "B" is now a value of A and also a key below A. Removing the key A\B takes its value C with
    // it but must leave the value B alone.
    ASSERT_TRUE(store.write_string("A\\B", "C", "value of A\\B"));
    EXPECT_TRUE(store.remove_key("A\\B"));
    EXPECT_EQ(store.read_string("A", "B"), "value of A");
    EXPECT_FALSE(store.key_exists("A\\B"));
    EXPECT_FALSE(store.remove_key("A\\B")) << "a key that is gone cannot go again";

    // Creating the inner key also makes the key above it, and neither has a value.
    EXPECT_TRUE(store.create_key("Empty\\Inner"));
    EXPECT_TRUE(store.key_exists("Empty\\Inner"));
    EXPECT_TRUE(store.key_exists("Empty"));
    EXPECT_TRUE(store.remove_key("Empty\\Inner"));
    EXPECT_TRUE(store.key_exists("Empty")) << "the key above stays";

    // This takes the last thing A held, as its sub-key went earlier. The second removal reports
    // false because nothing was left to remove.
    EXPECT_TRUE(store.remove_value("A", "B"));
    EXPECT_FALSE(store.remove_value("A", "B"));
    EXPECT_TRUE(store.key_exists("A"));
    EXPECT_FALSE(store.remove_key("")) << "the root is not a key that can go";
    // Two backslashes are separators with no name between them, so this path means the root just
    // as the empty one does.
    EXPECT_FALSE(store.remove_key("\\\\"));
}

// The parent reads (and keeps a parsed copy), another process writes a value of the same
// length at once, and the parent reads again: it must see the new value, however close
// together the two writes on disk are.
TEST_F(DesktopTest, AWriteOfAnotherProcessIsSeenAtOnce) {
    constexpr int kRounds = 200; // many writes fall into one millisecond
    // Three padded digits make each value nine characters long, from "value-000" to "value-200",
    // so the size of the file can't give a change away. More than 999 rounds would break that.
    auto value = [](int round) {
        char text[16];
        std::snprintf(text, sizeof text, "value-%03d", round);
        return std::string(text);
    };
    SettingsStore store("current_user");
    ASSERT_TRUE(store.write_string("Shared", "V", value(0)));
    // One pipe carries round numbers to the writer, the other carries one byte back for each round
    // done. The two processes take strict turns, so a stale read can't be blamed on timing.
    int ask[2], done[2];
    ASSERT_EQ(pipe(ask), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        // The child must drop its copy of the asking end. While it held one, its own read would
        // not see the end of the pipe, and the parent's waitpid would hang.
        close(ask[1]);
        close(done[0]);
        SettingsStore other("current_user");
        int round = 0;
        while (read(ask[0], &round, sizeof round) == sizeof round) {
            // The answer goes out after write_string has returned, so the parent's next read
            // starts when the new value is already stored. A failed write is answered with 0 and
            // fails the parent's check.
            const char ok = other.write_string("Shared", "V", value(round)) ? 1 : 0;
            if (write(done[1], &ok, 1) != 1) break;
        }
        // _exit leaves without running the exit handlers or flushing the output buffers copied
        // from the parent, and keeps the child from going on with the rest of the tests.
        _exit(0);
    }
    close(ask[0]);
    // With this end closed here, a writer that dies makes the read below return 0 and the test
    // fail, where it would otherwise wait forever.
    close(done[1]);
    // The writer ends when its questions end, also when an assertion leaves this test early.
    struct Ends {
        int fd;
        pid_t writer;
        ~Ends() {
            // Closing comes first: it ends the writer's loop. Waiting before that would block both
            // processes, the writer on its read and this one on the writer.
            close(fd);
            int status = 0;
            waitpid(writer, &status, 0);
        }
    } ends{ask[1], writer};
    for (int round = 1; round <= kRounds; ++round) {
        // This read gives the store a parsed copy of the previous round's value, which the read at
        // the end of the round must not return.
        ASSERT_TRUE(store.read_string("Shared", "V").has_value());
        char ok = 0;
        ASSERT_EQ(write(ask[1], &round, sizeof round), static_cast<ssize_t>(sizeof round));
        ASSERT_EQ(read(done[0], &ok, 1), 1);
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(store.read_string("Shared", "V"), value(round)) << "round " << round;
    }
    close(done[0]);
}

// Four writers with 40 values each put 160 values into three keys of one file. A writer that saved
// from an outdated copy would drop a neighbour's values, and the last loop would miss them.
TEST_F(DesktopTest, EnginesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 4, kEach = 40;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            // Nothing is written to the gate. The read returns 0 once every copy of the writing
            // end is closed, so each child has to close the copy it inherited, and the parent's
            // close after the forks releases them.
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            SettingsStore store("current_user");
            bool ok = true;
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                // The write stands before the && so that it runs even after an earlier one failed.
                // For example, writer 2 with i = 4 stores "w2-4!" as "w2-4" in Race\Key1.
                ok =
                    store.write_string("Race\\Key" + std::to_string(i % 3), name, name + "!") && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]); // all writers start together
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // The exit status means something only for a child that ended by itself, so a crashed
        // writer fails on the first half of the condition.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsStore store("current_user");
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
            EXPECT_EQ(store.read_string("Race\\Key" + std::to_string(i % 3), name), name + "!");
        }
}

TEST_F(DesktopTest, KeyPathsAndRootWordsStayInTheRegistryFolder) {
    // Read as a file path, this would create a folder beside the registry. It is tried with
    // slashes and again with backslashes, and its absence is checked after the writes.
    const fs::path outside = root_ / "outside" / "file";
    std::string backslashed = outside.string();
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    const std::string keys[] = {"..\\..\\..\\escape",
                                outside.string(),
                                backslashed,
                                "C:\\Windows\\..\\..\\x",
                                "..",
                                ".\\.",
                                "/",
                                "a/b/../../c",
                                "%2F..%2F"};
    SettingsStore store("current_user");
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        // The value stored is the key's own text, so if two paths ended in the same place, the
        // second loop below would read the wrong text for one of them.
        ASSERT_TRUE(store.write_string(key, "name/../x", key));
        EXPECT_EQ(store.read_string(key, "name/../x"), key);
        EXPECT_EQ(read_after_restart(key, "name/../x"), key);
    }
    // Each key path is a key of its own: none of them wrote over another.
    for (const std::string& key : keys)
        EXPECT_EQ(store.read_string(key, "name/../x"), key);
    EXPECT_FALSE(fs::exists(root_ / "outside"));

    // A word that names no known root falls back to current_user, also the empty one and those
    // shaped like paths. The line after the loop shows that a known root is found whatever its
    // case.
    for (const char* word : {"../../evil", "/etc", "", "HKEY_CURRENT_USER", "current_user/.."})
        EXPECT_EQ(SettingsStore(word).file(), SettingsStore::file_for("current_user")) << word;
    EXPECT_EQ(SettingsStore("Local_Machine").file(), SettingsStore::file_for("local_machine"));

    // Collects the distinct file names outside the restart copies. The nine keys share one ini
    // file with its lock file, and asking for the file of local_machine above must not have
    // created it.
    std::set<std::string> names;
    for (const auto& f : files_below(root_)) {
        if (f.string().rfind((root_ / "restarts").string(), 0) == 0) continue; // copies read above
        EXPECT_EQ(f.parent_path(), registry()) << f;
        names.insert(f.filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"current_user.ini", "current_user.lock"}));
}

TEST_F(DesktopTest, KeysTheRegistryCouldNotHoldAreRefused) {
    // Three paths just over or far over a limit: 10,000 parts, 513 parts, and a part of 256
    // characters. The backslash that ends "deepest" adds no part, so that path has 512 and is
    // still accepted, while one more "k" is refused.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "k\\";
    std::string deepest, too_deep;
    for (int i = 0; i < 512; ++i)
        deepest += "k\\";
    too_deep = deepest + "k";
    const std::string long_name(256, 'n');
    SettingsStore store("current_user");
    // Each operation has to turn such a key down by its ordinary result: false, or no value. The
    // trace shows just 40 characters to keep a failure readable.
    for (const std::string& key : {deep, too_deep, "Software\\" + long_name}) {
        SCOPED_TRACE(key.substr(0, 40));
        EXPECT_FALSE(store.write_string(key, "v", "x"));
        EXPECT_FALSE(store.read_string(key, "v"));
        EXPECT_FALSE(store.create_key(key));
        EXPECT_FALSE(store.key_exists(key));
        EXPECT_FALSE(store.remove_key(key));
    }
    EXPECT_TRUE(store.write_string(deepest, "v", "deep"));
    EXPECT_EQ(read_after_restart(deepest, "v"), "deep");
    // Dropping one character leaves 255, the longest part shown to be accepted. The next line
    // refuses a value name of 16,384 characters.
    EXPECT_TRUE(store.write_string("Software\\" + long_name.substr(1), "v", "long"));
    EXPECT_FALSE(store.write_string("Software", std::string(16384, 'v'), "x"));
}

// One way to spoil the store's file. The test empties and recreates the registry folder before it
// calls make, so the path passed in is free and its parent exists.
struct DamageRow {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool rewritable; // a write replaces it with a good file
};

TEST_F(DesktopTest, ADamagedOrUnreadableFileEndsInAClearResult) {
    std::string garbage;
    std::mt19937 random(3);
    for (int i = 0; i < 8192; ++i)
        garbage += static_cast<char>(random() % 256);
    // The first two rows are ordinary files with unusable contents, which a write may replace. The
    // others must be left alone. Opening a pipe for reading can wait for a writer and /dev/zero
    // has no end, so those rows also check that the store returns at all.
    const DamageRow rows[] = {
        {"random bytes", [&](const fs::path& f) { write_file(f, garbage); }, true},
        {"unclosed sections and stray lines",
         [](const fs::path& f) {
             write_file(f, "[software\nno equals\n=\n[[[\n\"open quote=\n\\");
         },
         true},
        {"a folder in its place", [](const fs::path& f) { fs::create_directories(f / "inner"); },
         false},
        {"a pipe in its place", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         false},
        {"a link to an endless device",
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, false},
        {"no permission to read",
         [](const fs::path& f) {
             write_file(f, "[software]\nkept\\.v=1\n");
             fs::permissions(f, fs::perms::none);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Mode bits don't stop root from reading, so the row would test nothing and its
        // expectations would fail.
        if (std::string(row.name) == "no permission to read" && geteuid() == 0)
            continue; // root reads anyway
        const fs::path file = SettingsStore::file_for("current_user");
        // Clears what the previous row left, the lock file included. For the device row this
        // removes the link itself, not what it points to.
        fs::remove_all(registry());
        fs::create_directories(registry());
        row.make(file);
        SettingsStore store("current_user");
        EXPECT_FALSE(store.read_string("Software\\X", "v"));
        EXPECT_FALSE(store.key_exists("Software\\X"));
        // One result serves both kinds of row: a write succeeds exactly where the damaged file may
        // be replaced.
        EXPECT_EQ(store.write_string("Software\\X", "v", "new"), row.rewritable);
        if (row.rewritable) {
            EXPECT_EQ(store.read_string("Software\\X", "v"), "new");
            EXPECT_EQ(read_after_restart("Software\\X", "v"), "new");
        } else {
            EXPECT_FALSE(store.create_key("Software\\X"));
            // Read again after the refused write, since a store that had kept "new" in memory
            // would now return a value that isn't on disk.
            EXPECT_FALSE(store.read_string("Software\\X", "v"));
            std::error_code ec;
            // symlink_status looks at the link itself. Following it would ask about /dev/zero,
            // which exists whether or not the store removed the link.
            EXPECT_TRUE(fs::exists(fs::symlink_status(file, ec)))
                << "what another program put there stays";
        }
    }
}

// ------------------------------------------------------------------ the families

class FamilyTest : public DesktopTest {
  protected:
    void SetUp() override {
        // The private folders have to be in place before the engines are set up. This override
        // replaces the one in the base class, so leaving out the call would run the families on
        // the user's real registry.
        DesktopTest::SetUp();
        for (Engine* e : {&a_, &b_}) {
            e->set_family(Family::Reg, vyr::gui::reg_family);
            e->set_family(Family::Path, vyr::gui::path_family);
            e->set_family(Family::Shortcut, vyr::gui::shortcut_family);
        }
        // Two engines in one process with different ids stand for two packages: what they share
        // has to go through the registry, not through their own state.
        a_.package.family_id = "Toys";
        a_.package.package_id = "PKG-A";
        b_.package.family_id = "Games";
        b_.package.package_id = "PKG-B";
    }
    // One statement "<family>:<words>(args)" as the dispatcher runs it.
    static ResultText run(Engine& e, const std::string& words,
                          const std::vector<std::string>& args = {}) {
        // The engine keeps words and arguments from one statement to the next. Without clearing,
        // "path temp" run after the same statement with "f.txt" would still see the file name.
        for (auto& h : e.header)
            h.clear();
        for (auto& x : e.args)
            x.clear();
        std::istringstream in(words);
        std::string w;
        // "reg load shared" puts "reg" in header[0], "load" in header[1] and "shared" in
        // header[2]. Nothing here makes the lists longer, so the words and arguments passed in
        // must fit them.
        for (std::size_t k = 0; in >> w; ++k)
            e.header[k] = w;
        for (std::size_t k = 0; k < args.size(); ++k)
            e.args[k] = args[k];
        return e.dispatch_statement();
    }
    Engine a_, b_;
};

TEST_F(FamilyTest, ScriptSettingsArePerPackageOrShared) {
    // The arguments are sub-key, name and the default to return when nothing is stored. A save
    // gives no result, which differs from an empty one and is compared with nullopt.
    EXPECT_EQ(run(a_, "reg load", {"opts", "Colour", "none"}), "none");
    EXPECT_EQ(run(a_, "reg save", {"opts", "Colour", "sea green"}), std::nullopt);
    EXPECT_EQ(run(a_, "reg load", {"opts", "colour", "none"}), "sea green");
    EXPECT_EQ(run(a_, "reg load", {"", "colour", "none"}), "none") << "another sub-key";
    EXPECT_EQ(run(b_, "reg load", {"opts", "colour", "none"}), "none") << "another package";

    // The same sub-key and name exist twice from here on, once shared and once for package A, and
    // neither write may show through in the other.
    run(b_, "reg save shared", {"opts", "Colour", "amber"});
    EXPECT_EQ(run(a_, "reg load shared", {"opts", "colour", "none"}), "amber");
    EXPECT_EQ(run(a_, "reg load", {"opts", "colour", "none"}), "sea green");

    // Where the settings are, as any key of the registry.
    EXPECT_EQ(
        run(a_, "reg read current_user", {"Software\\dedazaziv\\Toys\\PKG-A\\opts", "Colour", "?"}),
        "sea green");
    // In the path, "[Shared]" takes the place of the family and package ids. With no root word the
    // statement reads current_user.
    EXPECT_EQ(run(a_, "reg read", {"Software\\dedazaziv\\[Shared]\\opts", "Colour", "?"}), "amber");
    // An empty package id is left out of the path, and so is an empty sub-key, so this setting
    // lands directly in the family's key, Software\dedazaziv\Toys.
    a_.package.package_id.clear();
    run(a_, "reg save", {"", "Family", "only"});
    EXPECT_EQ(run(a_, "reg read", {"Software\\dedazaziv\\Toys", "Family", "?"}), "only");
}

TEST_F(FamilyTest, RegistryKeysByRootAndPath) {
    const std::string key = "Software\\Vendor\\Tool";
    // The order matters: the key doesn't exist yet, and the first deletion can answer "1" only
    // because this read created it. The second deletion then finds nothing.
    EXPECT_EQ(run(a_, "reg read local_machine", {key, "Path", "default"}), "default");
    EXPECT_EQ(run(a_, "reg deletekey local_machine", {key}), "1") << "reading made the key";
    EXPECT_EQ(run(a_, "reg deletekey local_machine", {key}), "0");

    // Written by one engine and read by the other: unlike the package settings above, keys given
    // by root and path are the same for both.
    EXPECT_EQ(run(a_, "reg write users", {key, "Path", "/opt/tool"}), "1");
    EXPECT_EQ(run(b_, "reg read users", {key, "path", "default"}), "/opt/tool");
    EXPECT_EQ(run(b_, "reg read current_user", {key, "path", "default"}), "default")
        << "roots are apart";
    // An unknown root word is no error. The write goes to current_user, where the next two lines
    // find it with the root named and with none given.
    EXPECT_EQ(run(a_, "reg write nosuchroot", {key, "Path", "mine"}), "1");
    EXPECT_EQ(run(a_, "reg read current_user", {key, "Path", "default"}), "mine");
    EXPECT_EQ(run(a_, "reg read", {key, "Path", "default"}), "mine");

    EXPECT_EQ(run(a_, "reg deletevalue users", {key, "Path"}), "1");
    EXPECT_EQ(run(a_, "reg deletevalue users", {key, "Path"}), "0");
    EXPECT_EQ(run(a_, "reg read users", {key, "Path", "gone"}), "gone");
    EXPECT_EQ(run(a_, "reg createkey classes_root", {".vyr\\shell"}), "1");
    // Only .vyr\shell was created by name, yet .vyr can be deleted, and its sub-key goes with it.
    EXPECT_EQ(run(a_, "reg deletekey classes_root", {".vyr"}), "1");

    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "k\\";
    // A path too deep for the store becomes an ordinary script result: "0" from a write or a
    // creation, the given default from a read.
    EXPECT_EQ(run(a_, "reg write", {deep, "v", "x"}), "0");
    EXPECT_EQ(run(a_, "reg read", {deep, "v", "default"}), "default");
    EXPECT_EQ(run(a_, "reg createkey", {deep}), "0");
}

struct FolderRow {
    const char* name;
    std::string words;
    std::vector<std::string> args;
    std::string expected; // "~" stands for the private home
};

TEST_F(FamilyTest, FoldersEndWithASlashAndTakeTheFileName) {
    // The standard list of a user's folders, with names that differ from the English defaults. A
    // result such as ~/Schreibtisch shows that the list was read and $HOME filled in.
    write_file(root_ / "config" / "user-dirs.dirs",
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    a_.work_folder = (root_ / "tmp" / "dedazaziv" / "PKG-A-Mixed").string();
    // The package folder comes from this path: its last part is dropped and "/Games/My Game/"
    // remains, with case and blank kept.
    a_.script_path = (root_ / "Games" / "My Game" / "Demo.VYR").string();
    const std::string r = root_.string();
    // Results join a folder, a slash and the file name, with backslashes in the name turned into
    // slashes. Where no folder is known, the folder part is empty, so "x" gives "/x". Without a
    // file name the closing slash stays.
    const FolderRow rows[] = {
        {"work folder keeps its case",
         "path rsc",
         {"Sub\\File.TXT"},
         r + "/tmp/dedazaziv/PKG-A-Mixed/Sub/File.TXT"},
        {"package folder keeps its case", "path app", {}, r + "/Games/My Game/"},
        {"desktop follows the user's folders", "path desktop", {"a.txt"}, "~/Schreibtisch/a.txt"},
        {"documents follow the user's folders", "path personal", {}, "~/Dokumente/"},
        {"start menu", "path startmenu", {"x.desktop"}, "~/.local/share/applications/x.desktop"},
        {"programs", "path programs", {}, "~/.local/share/applications/"},
        {"startup", "path startup", {}, r + "/config/autostart/"},
        {"other by its registered name",
         "path other",
         {"Fonts", "x.ttf"},
         "~/.local/share/fonts/x.ttf"},
        {"other of a name without a folder", "path other", {"nosuch", "f"}, "/f"},
        {"a word found inside the list", "path top", {"x"}, "/x"},
        {"a shell folder without a folder here", "path favorites", {"x"}, "/x"},
        {"program files", "path programfiles", {"tool"}, "/usr/bin/tool"},
        {"system", "path system", {}, "/usr/lib/"},
        {"windows", "path windows", {"x"}, "/x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected = row.expected;
        // Only a leading "~" is replaced, so "~/Dokumente/" becomes the private home followed by
        // "/Dokumente/".
        if (expected[0] == '~') expected = r + "/home" + expected.substr(1);
        EXPECT_EQ(run(a_, row.words, row.args), expected);
    }
}

TEST_F(FamilyTest, TheTemporaryFolderIsMadeWhenAskedFor) {
    const fs::path made = root_ / "tmp" / "dedazaziv";
    // Shows that neither SetUp nor the engines made the folder, so its existence after the
    // statement can be put down to the statement alone.
    ASSERT_FALSE(fs::exists(made));
    EXPECT_EQ(run(a_, "path temp", {"f.txt"}), made.string() + "/f.txt");
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(run(a_, "path temp"), made.string() + "/");
}

// ------------------------------------------------------------------ counting engines

int files_in(const fs::path& dir) {
    return static_cast<int>(files_below(dir).size());
}

// A child process that holds the counter `name` (and, when asked, has started another
// program, as an engine does); returns its id once it holds it, and the program's through
// `program`.
pid_t engine_holding(const std::string& name, pid_t* program = nullptr) {
    // The parent's read on this pipe returns once the child has written, and the child writes
    // after taking its lock. The caller can therefore count at once, without sleeping, and has to
    // kill and reap the child, and kill the started program if there is one.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // The lock lives as long as the child waits in pause(). Ending the child with SIGKILL
        // skips the destructor, which is how an engine that crashed looks to the others.
        InstanceLock lock(name);
        pid_t started = 0;
        if (program) {
            // Reported once the program runs: exec closes the other end of `ran`.
            int ran[2];
            if (pipe2(ran, O_CLOEXEC) != 0) _exit(2);
            // Forked while the lock is held, so the program starts from a process with the lock's
            // descriptors open. That is the situation in which a dead engine could seem to live
            // on.
            started = fork();
            if (started == 0) {
                execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
                _exit(3);
            }
            // The child's own writing end must go first, or the loop below would wait for an end
            // of file that can't come.
            close(ran[1]);
            char c;
            while (read(ran[0], &c, 1) > 0) {
            }
        }
        // Sends 0 when no program was asked for. The write has to happen in that case too, because
        // the parent waits for it.
        if (write(ready[1], &started, sizeof started) != sizeof started) _exit(4);
        pause();
        _exit(0);
    }
    close(ready[1]);
    pid_t started = 0;
    if (read(ready[0], &started, sizeof started) != sizeof started) started = -1;
    close(ready[0]);
    if (program) *program = started;
    return child;
}

void kill_and_reap(pid_t child) {
    // SIGKILL can't be caught, so no cleanup code of the child runs. Waiting afterwards makes sure
    // the process is gone, with its descriptors closed, before the caller counts again.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST_F(DesktopTest, EnginesInOneProcessCountEachOther) {
    // Counting takes no place in the counter itself: with no lock held the answer is 0.
    EXPECT_EQ(count_instances("sem_dedazaziv"), 0);
    InstanceLock first("sem_dedazaziv");
    {
        InstanceLock second("sem_dedazaziv");
        EXPECT_EQ(count_instances("sem_dedazaziv"), 2);
    }
    EXPECT_EQ(count_instances("sem_dedazaziv"), 1);
    EXPECT_EQ(files_in(vyr::platform::instance_folder()), 1)
        << "an engine that ends takes its file along";
}

TEST_F(DesktopTest, AKilledEngineIsNoLongerCounted) {
    InstanceLock mine("sem_dedazaziv");
    const pid_t other = engine_holding("sem_dedazaziv");
    // Must stop the test when the fork failed: kill with -1 would send SIGKILL to every process
    // this user may signal.
    ASSERT_GT(other, 0);
    EXPECT_EQ(count_instances("sem_dedazaziv"), 2);
    kill_and_reap(other);
    EXPECT_EQ(count_instances("sem_dedazaziv"), 1);
    EXPECT_EQ(files_in(vyr::platform::instance_folder()), 1)
        << "the count removed the dead engine's file";
}

TEST_F(DesktopTest, AProgramAKilledEngineStartedDoesNotKeepItCounted) {
    pid_t program = 0;
    const pid_t engine = engine_holding("sem_dedazaziv", &program);
    ASSERT_GT(engine, 0);
    // As with the engine's id, 0 or -1 must not reach kill below: 0 would mean this test's own
    // process group.
    ASSERT_GT(program, 0);
    EXPECT_EQ(count_instances("sem_dedazaziv"), 1);
    kill_and_reap(engine);
    // Signal 0 sends nothing and just asks whether the process exists. Without this check the
    // count of 0 below might merely mean that the program had ended as well.
    EXPECT_EQ(kill(program, 0), 0) << "the program still runs";
    EXPECT_EQ(count_instances("sem_dedazaziv"), 0);
    kill(program, SIGKILL);
}

TEST_F(DesktopTest, CounterNamesAreKeptApartAndInTheRuntimeFolder) {
    // Names that could collide or leave the folder: one is the beginning of another, some hold
    // path parts, and one already contains "%2F". The two longest exceed the usual limit of 255
    // bytes for a file name and differ in the last character alone, so cutting them short would
    // merge them.
    const std::string names[] = {"sem_dedazaziv",
                                 "sem_dedazazivPKG",
                                 "sem_dedazaziv/../../outside",
                                 "..",
                                 "",
                                 "with blank",
                                 "sem_dedazaziv%2F",
                                 "\xC3\x84\xC3\x96",
                                 std::string(1000, 'a'),
                                 std::string(1000, 'a') + "b"};
    // The pointers keep the locks held to the end of the test. Counting starts after the last is
    // taken, so an answer of 2 would reveal two names sharing a counter.
    std::vector<std::unique_ptr<InstanceLock>> held;
    for (const auto& name : names) {
        held.push_back(std::make_unique<InstanceLock>(name));
        EXPECT_TRUE(held.back()->held()) << name.substr(0, 30);
    }
    for (const auto& name : names)
        EXPECT_EQ(count_instances(name), 1) << name.substr(0, 30);
    EXPECT_EQ(count_instances("nobody holds this"), 0);
    const auto files = files_below(root_);
    EXPECT_EQ(files.size(), std::size(names));
    for (const auto& f : files)
        EXPECT_EQ(f.string().rfind((root_ / "run" / "OrrelObjects" / "instances").string(), 0), 0u)
            << f;
}

// ------------------------------------------------------------------ launchers

// The desktop entry format read back: a string value's escapes, then the Exec key's quoting.
// Fails on a field code or on a reserved character outside quotes.
std::string unescape_value(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char n = v[++i];
        // An escape without a meaning of its own gives the character after the backslash, which
        // also covers the doubled backslash.
        out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    }
    return out;
}

std::vector<std::string> exec_arguments(const std::string& value) {
    // The two layers must come off in this order. A quote inside an argument stands in the file as
    // \\" and becomes \" here, which the quoting loop then reads as a plain quote.
    const std::string exec = unescape_value(value);
    std::vector<std::string> args;
    std::string cur;
    // in_arg is kept apart from cur because an argument may be empty: "" in quotes sets it and
    // yields an empty argument, while a run of blanks yields none.
    bool in_arg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // Inside quotes these four must come escaped, and only they may be.
            if (c == '\\') {
                const bool escapes = i + 1 < exec.size() &&
                                     std::string("\"`$\\").find(exec[i + 1]) != std::string::npos;
                EXPECT_TRUE(escapes) << "a lone backslash in quotes: " << exec;
                if (escapes) cur += exec[++i];
            } else if (c == '"') {
                // A closing quote ends the quoting but not the argument. Only a blank outside
                // quotes, or the end of the line, does that.
                quoted = false;
            } else {
                EXPECT_TRUE(c != '`' && c != '$') << "unescaped in quotes: " << exec;
                cur += c;
            }
            continue;
        }
        if (c == ' ') {
            if (in_arg) args.push_back(cur);
            cur.clear();
            in_arg = false;
            continue;
        }
        in_arg = true;
        if (c == '"') {
            quoted = true;
            continue;
        }
        EXPECT_EQ(std::string("\t\n'\\><~|&;$*?#()`").find(c), std::string::npos)
            << "unquoted reserved character in " << exec;
        cur += c;
    }
    EXPECT_FALSE(quoted) << exec;
    if (in_arg) args.push_back(cur);
    // Percent signs come last, on the finished arguments: "50%%" becomes "50%". A single one would
    // be a field code, which the desktop replaces with something else, so it is reported.
    for (auto& a : args) {
        std::string plain;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '%') {
                EXPECT_TRUE(i + 1 < a.size() && a[i + 1] == '%') << "field code in " << a;
                ++i;
            }
            plain += a[i];
        }
        a = plain;
    }
    return args;
}

// Keys of the launcher file; fails on a line that is neither a group nor a key.
std::vector<std::pair<std::string, std::string>> entries(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(in, line)) {
        // Split at the first equals sign, so a value may contain more of them. Repeated keys stay
        // in the list for entry() to count.
        const auto eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << line;
        if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

// A key that is absent gives the same empty string as a key without a value. A repeated key fails
// the check, and the last value is returned.
std::string entry(const std::string& text, const std::string& key) {
    int found = 0;
    std::string value;
    for (const auto& [k, v] : entries(text))
        if (k == key) {
            ++found;
            value = v;
        }
    EXPECT_LE(found, 1) << key;
    return value;
}

struct ExecRow {
    const char* name;
    std::string target;
    std::string arguments;
    std::vector<std::string> run; // what the desktop runs, the target first
};

TEST_F(DesktopTest, LauncherRunsExactlyTheTargetWithItsArguments) {
    // The target is taken whole, blanks included, while the arguments are split at blanks and tabs
    // outside double quotes and go through no shell. A backslash counts as itself except before a
    // quote: \" is a literal quote, and the two in "C:\end\\" give one backslash and let the quote
    // close.
    const ExecRow rows[] = {
        {"plain", "/usr/bin/tool", "-a -b", {"/usr/bin/tool", "-a", "-b"}},
        {"blanks in the target", "/opt/My Apps/run me", "", {"/opt/My Apps/run me"}},
        {"quoted argument", "/bin/x", "\"two words\" one", {"/bin/x", "two words", "one"}},
        {"shell characters",
         "/bin/x",
         "a;rm -rf ~ $(id) `id` | > <",
         {"/bin/x", "a;rm", "-rf", "~", "$(id)", "`id`", "|", ">", "<"}},
        {"quotes in the target", "/tmp/a\"b'c", "", {"/tmp/a\"b'c"}},
        {"escaped quote in an argument",
         "/bin/x",
         "\"say \\\"hi\\\"\" it\\\"s",
         {"/bin/x", "say \"hi\"", "it\"s"}},
        {"backslashes",
         "/bin/x",
         "C:\\dir\\ \"C:\\end\\\\\"",
         {"/bin/x", "C:\\dir\\", "C:\\end\\"}},
        {"percent signs", "/bin/50%", "%f %% 100%", {"/bin/50%", "%f", "%%", "100%"}},
        {"empty quoted argument", "/bin/x", "\"\" b", {"/bin/x", "", "b"}},
        {"line break inside quotes", "/bin/x", "\"a\nb\"", {"/bin/x", "a\nb"}},
        {"leading blank and tabs", "/bin/ x", "\t a\tb ", {"/bin/ x", "a", "b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vyr::platform::LauncherSpec spec{row.target, row.arguments, "", ""};
        const std::string text = vyr::platform::desktop_entry("Name", spec);
        EXPECT_EQ(entry(text, "Type"), "Application");
        EXPECT_EQ(exec_arguments(entry(text, "Exec")), row.run);
    }
}

TEST_F(DesktopTest, LauncherFileNameKindAndTexts) {
    const fs::path dir = root_ / "home" / "Desktop";
    fs::create_directories(dir);
    const fs::path document = root_ / "home" / "read me.txt";
    // The document has to exist before its row runs, so that the link there is made for a real
    // file.
    write_file(document, "x");
    struct Row {
        const char* name;
        // ".desktop" is added to the given name unless it already ends so in some case: "Game.lnk"
        // becomes "Game.lnk.desktop", "Game.DESKTOP" stays.
        std::string given, written;
        std::string target;
        std::string type;
    } rows[] = {
        {"shortcut name of the original platform", "Game.lnk", "Game.lnk.desktop", "/usr/bin/game",
         "Application"},
        {"no extension", "Game", "Game.desktop", "/usr/bin/game", "Application"},
        {"already a launcher", "Game.DESKTOP", "Game.DESKTOP", "/usr/bin/game", "Application"},
        {"a document opens as a link", "Readme.lnk", "Readme.lnk.desktop", document.string(),
         "Link"},
        {"a folder opens as a link", "Home.lnk", "Home.lnk.desktop", (root_ / "home").string(),
         "Link"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vyr::platform::LauncherSpec spec{row.target, "", "first line\nsecond=line",
                                         "/icons/game.png"};
        ASSERT_TRUE(vyr::platform::write_launcher((dir / row.given).string(), spec));
        const fs::path file = dir / row.written;
        ASSERT_TRUE(fs::exists(file));
        const std::string text = read_file(file);
        EXPECT_EQ(entry(text, "Type"), row.type);
        // The shown name ends at the first dot. Without a dot, find returns npos and the whole
        // name is kept.
        const std::string stem = row.given.substr(0, row.given.find('.'));
        EXPECT_EQ(entry(text, "Name"), stem);
        // The line break has to be stored as an escape. Written as it is, it would start a new
        // line, and "second=line" would be read as a key of its own.
        EXPECT_EQ(unescape_value(entry(text, "Comment")), "first line\nsecond=line");
        EXPECT_EQ(entry(text, "Icon"), "/icons/game.png");
        // An application has no URL key, so entry() returns an empty string and both sides are
        // false.
        EXPECT_EQ(entry(text, "URL").rfind("file://", 0) == 0, row.type == "Link");
        const auto perms = fs::status(file).permissions();
        EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
        fs::remove(file);
    }
    // A launcher for a folder that doesn't exist is refused, and the folder is not made along the
    // way.
    EXPECT_FALSE(vyr::platform::write_launcher((root_ / "no such folder" / "x").string(),
                                               {"/bin/x", "", "", ""}));
    EXPECT_FALSE(fs::exists(root_ / "no such folder"));
}

TEST_F(FamilyTest, ShortcutCreateFromAScript) {
    // The current folder belongs to the whole process, and this one lies below the root that
    // TearDown removes. The last line must be reached to restore it, so the checks in between are
    // EXPECT and not ASSERT, which would return early.
    const fs::path started_in = fs::current_path();
    fs::current_path(root_ / "home"); // where a relative name would land
    // The script's paths use "\" as it was written for the original platform.
    std::string folder = (root_ / "home").string();
    for (char& c : folder)
        if (c == '/') c = '\\';
    run(a_, "shortcut create",
        {folder + "\\Play.lnk", "/opt/My Game/play", "Plays the game", "",
         "--level \"two words\""});
    const std::string text = read_file(root_ / "home" / "Play.lnk.desktop");
    EXPECT_EQ(exec_arguments(entry(text, "Exec")),
              (std::vector<std::string>{"/opt/My Game/play", "--level", "two words"}));
    EXPECT_EQ(entry(text, "Comment"), "Plays the game");
    EXPECT_EQ(entry(text, "Icon"), "");
    run(a_, "shortcut create", {"", "/bin/x", "", "", ""});
    // Counts files in the whole private root. One means the launcher from the first statement is
    // the only file, so the second left nothing in the current folder either.
    EXPECT_EQ(files_below(root_).size(), 1u) << "no shortcut without a file name";
    fs::current_path(started_in);
}

} // namespace
