# One options target that every project target links, so warnings and sanitizers are set in one place.
add_library(tamso_options INTERFACE)
target_compile_features(tamso_options INTERFACE cxx_std_20)
target_compile_options(tamso_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
target_compile_definitions(tamso_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060000)

# gold links the test programs several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold TAMSO_HAVE_GOLD)
if(TAMSO_HAVE_GOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(tamso_options INTERFACE -fuse-ld=gold)
endif()

option(TAMSO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# The hardening Debian builds its packages with: checked string and memory functions in optimised
# builds (they need optimisation; the sanitizers do that checking themselves) and every symbol
# bound at start so the relocation table can be read-only.
if(NOT TAMSO_SANITIZE)
    target_compile_definitions(tamso_options INTERFACE
        $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
target_link_options(tamso_options INTERFACE LINKER:-z,relro LINKER:-z,now)
if(TAMSO_SANITIZE)
    target_compile_options(tamso_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(tamso_options INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz preset instruments every library for libFuzzer's coverage feedback; only the fuzz
# programs link the libFuzzer runtime (fuzz/CMakeLists.txt).
if(TAMSO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAMSO_FUZZ needs clang (use the fuzz preset)")
    endif()
    target_compile_options(tamso_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
