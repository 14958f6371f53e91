# cmake -DOBJDUMP=<objdump> -DFILES=<a;b;...> -P CheckNoFusedOps.cmake
#
# Fails when the disassembly of any of FILES holds a fused multiply-add or
# multiply-subtract: ARM's fmadd, fmsub, fnmadd, fnmsub and the vector fmla,
# fmls; x86's vfmadd..., vfmsub..., vfnmadd..., vfnmsub...
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${file} failed (${status})")
  endif()
  string(REGEX MATCHALL "[ \t](v?fn?m(add|sub)[a-z0-9]*|fml[as])[ \t][^\n]*" fused "${listing}")
  list(LENGTH fused count)
  if(count GREATER 0)
    list(SUBLIST fused 0 5 first)
    list(JOIN first "\n  " shown)
    message(FATAL_ERROR "${file}: ${count} fused multiply-add instructions, for example:\n  ${shown}")
  endif()
  message(STATUS "${file}: no fused multiply-add")
endforeach()
