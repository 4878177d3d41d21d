# Finds the libraries of each build. The MinGW builds take libzstd and
# GoogleTest from the cache folder that scripts/setup-deps.sh
# fills. zstd::libzstd names libzstd in every build: Debian's libzstd-dev
# natively; in the Windows builds, zstd's decoder alone (a small build of
# it) in every program, except in one that sets the target property
# ZSTD_ENCODER (mksetup.exe), which links the whole multi-threaded library
# instead. The choice is made per program, as the two builds define the
# same functions.
if(NOT DEFINED DEPS_DIR)
  if(DEFINED ENV{DEPS_DIR})
    set(DEPS_DIR "$ENV{DEPS_DIR}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(DEPS_DIR "$ENV{XDG_CACHE_HOME}/setupwizard-deps")
  else()
    set(DEPS_DIR "$ENV{HOME}/.cache/setupwizard-deps")
  endif()
endif()

if(WIN32)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${DEPS_DIR}/${CMAKE_SYSTEM_PROCESSOR}")
  list(PREPEND CMAKE_PREFIX_PATH "${DEPS_DIR}/${CMAKE_SYSTEM_PROCESSOR}")
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  # The folders as scripts/setup-deps.sh names them (the decoder's for its build).
  set(zstd_folder_decoder zstd-decoder-hot-O2)
  set(zstd_folder_mt zstd-mt)
  foreach(build decoder mt)
    set(zstd_dir ${DEPS_DIR}/${CMAKE_SYSTEM_PROCESSOR}/${zstd_folder_${build}})
    if(NOT EXISTS ${zstd_dir}/lib/libzstd.a)
      message(FATAL_ERROR "${zstd_dir}/lib/libzstd.a is missing: run scripts/setup-deps.sh")
    endif()
    add_library(zstd_${build} STATIC IMPORTED)
    set_target_properties(zstd_${build} PROPERTIES IMPORTED_LOCATION ${zstd_dir}/lib/libzstd.a
      INTERFACE_INCLUDE_DIRECTORIES ${zstd_dir}/include)
  endforeach()
  set(zstd_library "$<IF:$<BOOL:$<TARGET_PROPERTY:ZSTD_ENCODER>>,zstd_mt,zstd_decoder>")
  find_package(GTest CONFIG)
else()
  find_package(ZLIB REQUIRED)
  find_package(zstd CONFIG REQUIRED)
  set(zstd_library zstd::libzstd_shared)
  find_package(GTest)
endif()
if(NOT TARGET zstd::libzstd)
  add_library(zstd::libzstd INTERFACE IMPORTED)
  target_link_libraries(zstd::libzstd INTERFACE ${zstd_library})
endif()
