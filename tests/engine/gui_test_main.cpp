// The main of the GUI test programs: listing the tests (done at build time) needs no
// display; running them does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <string_view>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--gtest_list_tests") {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    // Qt's dialogs and the engine's settings store write to the user's settings: not the
    // real user's here.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
