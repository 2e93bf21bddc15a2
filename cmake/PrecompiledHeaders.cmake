# Precompiled headers. Most of a translation unit's compile time here is parsing Qt, the standard
# library, nlohmann/json and GoogleTest. Four headers are built once each, by small targets that
# link what their users link (so their compile options match), and every target reuses one:
#   tamso_pch_core     the non-widget libraries, tamso-pack, the service and the fuzz replays
#   tamso_pch_widgets  the widget libraries and the updater
#   tamso_pch_qtest    the QtTest programs (tests/CMakeLists.txt: built at -O0 like them)
#   tamso_pch_gtest    the GoogleTest programs (likewise)
# A header built per target would cost more than it saves: unity batches leave most targets with
# two to five translation units.
option(TAMSO_PRECOMPILED_HEADERS "Precompile the common headers" ON)

set(TAMSO_PCH_CORE
    <algorithm> <functional> <map> <memory> <optional> <stdexcept> <string> <utility> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QString>
    <QStringList> <QStringView> <QTemporaryDir> <QUrl> <nlohmann/json.hpp>)
# QtTest stays out: it defines QT_TESTCASE_BUILDDIR, which differs for every test program, and
# GCC refuses a header built under another value.
set(TAMSO_PCH_WIDGETS
    ${TAMSO_PCH_CORE}
    <QAbstractTableModel> <QApplication> <QDialog> <QLabel> <QPainter> <QPointer> <QPushButton>
    <QTimer> <QVBoxLayout> <QWidget>)
set(TAMSO_PCH_GTEST ${TAMSO_PCH_CORE} <gmock/gmock.h> <gtest/gtest.h>)

if(TAMSO_PRECOMPILED_HEADERS)
    # A header GCC cannot use is otherwise skipped without a word, and the build silently slow.
    target_compile_options(tamso_options INTERFACE -Winvalid-pch)
endif()

# tamso_add_shared_pch(name CORE|WIDGETS|GTEST libraries...): the target that builds a header.
function(tamso_add_shared_pch name set)
    if(TAMSO_PRECOMPILED_HEADERS)
        add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pchanchor.cpp)
        target_link_libraries(${name} PRIVATE ${ARGN})
        target_precompile_headers(${name} PRIVATE ${TAMSO_PCH_${set}})
        set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    endif()
endfunction()

tamso_add_shared_pch(tamso_pch_core CORE tamso_options Qt6::Core nlohmann_json::nlohmann_json)
tamso_add_shared_pch(tamso_pch_widgets WIDGETS tamso_options Qt6::Core Qt6::Gui Qt6::Widgets
                     nlohmann_json::nlohmann_json)

function(tamso_reuse_shared_pch target pch)
    if(TAMSO_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${pch})
        # Every source includes its own moc output ("moc_<name>.cpp" or "<name>.moc"), so moc's
        # collection file is empty; loading the header for it would cost two seconds for nothing.
        get_target_property(_binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${_binary_dir}/${target}_autogen/mocs_compilation.cpp
                                    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()
