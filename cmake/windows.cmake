# What the Windows build holds, included by the top CMakeLists.txt when the
# toolchain (cmake/mingw-w64-x86_64.cmake) targets Windows.

# The programs and layers of the Windows build: all of them. Layers lowest
# first, as on POSIX.
set(TROVEX_PROGRAMS trovex trovexcl treewipe doscmd list pkzip pkunzip)
set(TROVEX_LAYERS host textui erase_format zipread common erasescript outside/doscmd outside/list outside/zip
  cmdline interactive)

# zlib linked in, as everything is: the programs need no DLLs.
set(ZLIB_USE_STATIC_LIBS ON)

# UTF-16 wide calls throughout (the W forms), Windows 7 and later.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Programs of this build run under Wine, for the build's own tools and the
# tests.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run)

# The zip of the programs with their README (make windows): the file users
# unpack.
function(trovex_windows_package)
  set(zip ${CMAKE_BINARY_DIR}/trovex-windows.zip)
  set(files ${PROJECT_SOURCE_DIR}/package/windows/README.txt)
  set(strip_commands)
  foreach(program ${TROVEX_PROGRAMS})
    list(APPEND files $<TARGET_FILE:${program}>)
    # The zip's copies without their debugging symbols.
    list(APPEND strip_commands COMMAND ${CMAKE_STRIP} trovex-windows/$<TARGET_FILE_NAME:${program}>)
  endforeach()
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/trovex-windows
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/trovex-windows
    COMMAND ${CMAKE_COMMAND} -E copy ${files} ${CMAKE_BINARY_DIR}/trovex-windows
    ${strip_commands}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip trovex-windows
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS ${TROVEX_PROGRAMS} ${PROJECT_SOURCE_DIR}/package/windows/README.txt)
  add_custom_target(windows_package ALL DEPENDS ${zip})
endfunction()

# The path a program under Wine reaches a path of this machine by: Wine's
# drive Z: is the root (Windows takes "/" as a separator too).
function(trovex_wine_path variable path)
  set(${variable} "Z:${path}" PARENT_SCOPE)
endfunction()
