# Precompiled headers. Most of a translation unit's compile time here is parsing Qt, the standard
# library, nlohmann/json and GoogleTest; each set below is parsed once per target instead of once
# per source file. The sets name only headers that many sources of that kind include.
option(TAMSO_PRECOMPILED_HEADERS "Precompile the common headers of each target" ON)

set(TAMSO_PCH_CORE
    <algorithm> <functional> <map> <memory> <optional> <stdexcept> <string> <utility> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QString>
    <QStringList> <QStringView> <QUrl> <nlohmann/json.hpp>)
set(TAMSO_PCH_WIDGETS
    ${TAMSO_PCH_CORE}
    <QAbstractTableModel> <QApplication> <QDialog> <QLabel> <QPainter> <QPointer> <QPushButton>
    <QTimer> <QVBoxLayout> <QWidget>)
set(TAMSO_PCH_SERVICE
    <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <thread> <vector> <httplib.h>)
set(TAMSO_PCH_GTEST ${TAMSO_PCH_CORE} <QTemporaryDir> <gmock/gmock.h> <gtest/gtest.h>)
# QtTest stays out: it defines QT_TESTCASE_BUILDDIR, which differs for every test program, and
# GCC refuses a header built under another value.
set(TAMSO_PCH_QTEST ${TAMSO_PCH_WIDGETS} <QTemporaryDir>)

# tamso_precompile(target CORE|WIDGETS): the target gets its own precompiled header.
function(tamso_precompile target set)
    if(TAMSO_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${TAMSO_PCH_${set}})
    endif()
endfunction()

# Test programs have one or two sources each, so building a header per program would cost as
# much as it saves. They reuse one header built by a small target with the same compile options:
# tamso_test_pch_gtest (core library and GoogleTest) or tamso_test_pch_qtest (widgets and QtTest).
function(tamso_add_test_pch name set)
    if(TAMSO_PRECOMPILED_HEADERS)
        add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pchanchor.cpp)
        target_link_libraries(${name} PRIVATE ${ARGN})
        target_precompile_headers(${name} PRIVATE ${TAMSO_PCH_${set}})
        set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    endif()
endfunction()

function(tamso_reuse_test_pch target pch)
    if(TAMSO_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
endfunction()
