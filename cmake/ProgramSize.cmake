# What keeps the two programs that every installer carries small: the stub
# (setup.exe) and the uninstaller (uninstall.exe). One place for these
# options; bench/pack-peers.sh prints the programs by part.
#   link-time optimisation  every Windows object carries its code and its
#                      intermediate form (fat LTO objects); the two
#                      programs are compiled once more as a whole from the
#                      latter, in one partition, as Debian's MinGW GCC 12
#                      stops with an internal compiler error when it
#                      splits them; every other program (the tests,
#                      mksetup.exe) is linked from the code (-fno-lto), as
#                      that compiler stops in the same way on some of them
#   --gc-sections      unused parts of the system DLLs' import libraries
#                      and of libuuid left out (on Windows the linker keeps
#                      every function that has unwind tables, so
#                      -ffunction-sections would gain nothing, and
#                      -fdata-sections puts zero-filled tables into the file)
#   -s                 no symbols
#   abort_on_terminate the runtime's demangling terminate handler left out
# The compile options are otherwise the presets' (the product, i686, is
# MinSizeRel: -Os).
if(WIN32)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-flto;-ffat-lto-objects>")
  add_link_options(-fno-lto)
endif()

# Applies the link options to a shipped program.
function(setup_small_program target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/win/abort_on_terminate.cpp)
  target_link_options(${target} PRIVATE -flto=1 -flto-partition=one -s -Wl,--gc-sections)
endfunction()
