# Installs the build in BUILD_DIR under the scratch prefix PREFIX and checks what an installation
# must hold: the programs, the desktop entry, the icons, the MIME type, the man page, the guide
# with every figure it shows, and a tamix-batch that runs from there.
#   cmake -DBUILD_DIR=build -DPREFIX=/tmp/p -DWITH_GUI=ON -P packaging/check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

set(expected bin/tamix-batch share/man/man1/tamix-batch.1.gz share/doc/tamix/guide.md
             share/doc/tamix/copyright share/doc/tamix/changelog.gz
             share/doc/tamix/examples/iris.tab share/doc/tamix/examples/dune.tab)
if(WITH_GUI)
  list(APPEND expected bin/tamix share/man/man1/tamix.1.gz share/applications/tamix.desktop share/mime/packages/tamix.xml
       share/icons/hicolor/32x32/apps/tamix.png share/icons/hicolor/scalable/apps/tamix.svg
       share/icons/hicolor/16x16/mimetypes/application-x-tamix-table.png)
endif()
file(READ ${PREFIX}/share/doc/tamix/guide.md guide)
string(REGEX MATCHALL "\\(figures/[^) ]+\\)" figures "${guide}")
if(NOT figures)
  message(FATAL_ERROR "the installed guide shows no figures")
endif()
foreach(f IN LISTS figures)
  string(LENGTH "${f}" length)
  math(EXPR length "${length} - 2")
  string(SUBSTRING "${f}" 1 ${length} f)  # between the parentheses
  list(APPEND expected share/doc/tamix/${f})
endforeach()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/tamix-batch --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "tamix-batch draw table\\|cluster\\|pca")
  message(FATAL_ERROR "the installed tamix-batch --help failed (${rc}): ${out}")
endif()
file(REMOVE_RECURSE ${PREFIX})
