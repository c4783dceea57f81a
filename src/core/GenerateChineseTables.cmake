# Turns OpenCC's Traditional/Simplified character dictionaries into a C++ source with the two
# tables as text, so the program needs no OpenCC data at run time.
# Inputs: OPENCC_DICT (the opencc_dict tool), DATA_DIR (folder of the .ocd2 files), OUT.
set(parts "")
foreach(name TSCharacters STCharacters)
  set(txt "${OUT}.${name}.txt")
  execute_process(COMMAND "${OPENCC_DICT}" -i "${DATA_DIR}/${name}.ocd2" -o "${txt}" -f ocd2 -t text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "opencc_dict failed on ${name}.ocd2")
  endif()
  file(READ "${txt}" content)
  file(REMOVE "${txt}")
  string(APPEND parts "extern const char k${name}[] = R\"OCC(${content})OCC\";\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from OpenCC's character dictionaries; do not edit.\nnamespace core::chinese {\n${parts}}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
