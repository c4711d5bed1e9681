# Runs the instrumented trainer on the corpus; it leaves its counts in the
# directory PROFILE, where the optimised compiles read them.
#   cmake -DTRAINER=exe -DCORPUS=list -DSMALL=list -DPROFILE=dir -DSTAMP=file -P train.cmake
# Counts add up over runs: those of an earlier training go first.
file(GLOB old ${PROFILE}/*.gcda)
if(old)
  file(REMOVE ${old})
endif()

file(STRINGS ${CORPUS} shaders)
# Mostly the core the package compiles for; every core on every eighth
# shader, as the tests compile on all of them.
set(some)
set(i 0)
foreach(shader ${shaders})
  math(EXPR pick "${i} % 8")
  if(pick EQUAL 0)
    list(APPEND some ${shader})
  endif()
  math(EXPR i "${i} + 1")
endforeach()
# The small shaders, which most compiles are, again and again: run once, the
# code only they reach would weigh as little beside the large ones' as cold
# code, and be optimised for size.
file(STRINGS ${SMALL} small)
set(again)
foreach(k RANGE 59)
  list(APPEND again ${small})
endforeach()
foreach(run "Vorn-K110:r0p1;${shaders}" "all;${some}" "Vorn-K110:r0p1;${again}")
  list(POP_FRONT run cores)
  # Status 1 is a shader refused on some core, which the corpus means to have.
  execute_process(COMMAND ${TRAINER} --cores ${cores} ${run}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT (status EQUAL 0 OR status EQUAL 1))
    message(FATAL_ERROR "train.cmake: ${TRAINER} --cores ${cores}: ${status}\n${err}${out}")
  endif()
endforeach()

file(TOUCH ${STAMP})
