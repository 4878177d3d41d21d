# Products packed at build time by the native mksetup (MKSETUP_EXECUTABLE,
# set by the Windows presets): the demo and the end-to-end tests' products.
set(MKSETUP_EXECUTABLE "" CACHE FILEPATH "The native mksetup that packs the demo and the tests' products")

# pack_product(<target> OUT <installer> DESCRIPTION <product.toml>
#              [SEARCH_DIRS <folder>...] [OPTIONS <mksetup option>...]
#              [DEPENDS <file or target>...] [ALL])
# Packs the description with this build's stub and the uninstaller beside
# it into <installer>, made by the target <target> (built by default with
# ALL). Again when the stub, the uninstaller, mksetup, the description or
# what DEPENDS names changes. Defines nothing while mksetup is not built:
# callers ask if(TARGET <target>).
function(pack_product target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALL" "OUT;DESCRIPTION" "SEARCH_DIRS;OPTIONS;DEPENDS")
  if(NOT MKSETUP_EXECUTABLE OR NOT EXISTS "${MKSETUP_EXECUTABLE}")
    return()
  endif()
  set(search_dirs)
  foreach(dir IN LISTS arg_SEARCH_DIRS)
    list(APPEND search_dirs --search-dir ${dir})
  endforeach()
  get_filename_component(name ${arg_OUT} NAME)
  add_custom_command(OUTPUT ${arg_OUT}
    COMMAND ${MKSETUP_EXECUTABLE} --stub $<TARGET_FILE:setup> --out ${arg_OUT} ${search_dirs} ${arg_OPTIONS}
            ${arg_DESCRIPTION}
    DEPENDS setup uninstall ${MKSETUP_EXECUTABLE} ${arg_DESCRIPTION} ${arg_DEPENDS}
    COMMENT "Packing ${name}"
    VERBATIM)
  if(arg_ALL)
    add_custom_target(${target} ALL DEPENDS ${arg_OUT})
  else()
    add_custom_target(${target} DEPENDS ${arg_OUT})
  endif()
endfunction()
