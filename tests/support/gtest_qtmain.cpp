#include <QCoreApplication>

#include <gtest/gtest.h>

// Entry of GoogleTest programs whose tests run a Qt event loop.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
