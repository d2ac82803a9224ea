# The demo song stores the build places beside the program are the user's once placed: builds after an edit keep
# the edited store and ini file, bring back a store that is missing, and a deleted demo folder comes back whole.
# A scratch build folder of this source is configured for it; only the demo target is built.
# cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -P DemoSurvivesRebuilds.cmake
file(REMOVE_RECURSE "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()
function(build)
  run(${CMAKE_COMMAND} --build "${WORK}" --target lumora_demo)
endfunction()
# Byte for byte: file(READ) would drop the stores' carriage returns.
function(expect_same file expected what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${file}" "${expected}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${what}: ${file} differs from ${expected}")
  endif()
endfunction()

set(demo "${SOURCE}/resources/demo")
set(bin "${WORK}/bin")

run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}" -DCMAKE_BUILD_TYPE=Release)
build()
expect_same("${bin}/demo/zsoltarok.lmr" "${demo}/zsoltarok.lmr" "the first build places the bundled store")
expect_same("${bin}/lumora.ini" "${demo}/lumora.ini" "the first build places the ini file")

# The user edits a store and the ini file and deletes another store.
file(COPY_FILE "${demo}/zsoltarok.lmr" "${WORK}/edited.lmr")
file(APPEND "${WORK}/edited.lmr" "V 4. versszak\r\nL Dicsőség az Atyának\r\n")
file(COPY_FILE "${WORK}/edited.lmr" "${bin}/demo/zsoltarok.lmr")
file(WRITE "${WORK}/own.ini" "LmrDir=demo\r\nDiaDir=enekrendek\r\n")
file(COPY_FILE "${WORK}/own.ini" "${bin}/lumora.ini")
file(REMOVE "${bin}/demo/karacsony.lmr")

build()
expect_same("${bin}/demo/zsoltarok.lmr" "${WORK}/edited.lmr" "a second build keeps the edited store")
expect_same("${bin}/lumora.ini" "${WORK}/own.ini" "a second build keeps the user's ini file")

# The placement runs again (as after a change of the bundled demo): still only what is missing.
file(REMOVE "${bin}/demo/.placed")
build()
expect_same("${bin}/demo/zsoltarok.lmr" "${WORK}/edited.lmr" "placing again keeps the edited store")
expect_same("${bin}/lumora.ini" "${WORK}/own.ini" "placing again keeps the user's ini file")
expect_same("${bin}/demo/karacsony.lmr" "${demo}/karacsony.lmr" "placing again brings back the missing store")

# A deleted demo folder comes back whole at the next build.
file(REMOVE_RECURSE "${bin}/demo")
build()
expect_same("${bin}/demo/zsoltarok.lmr" "${demo}/zsoltarok.lmr" "a deleted demo folder comes back")
file(REMOVE_RECURSE "${WORK}")
