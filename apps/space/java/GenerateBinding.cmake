# Builds the Java side of the binding and the native table of the program:
#   SWIG -> Engine_wrap.cxx and the Java sources of package com.quorvanta.orbendal
#   javac -h -> the classes and the JNI header of EngineJNI
#   jar -> the game's archive java/orbendal.jar
#   the header's methods -> JavaNativeTable.inc (name, signature, JNI name)
# Run with -D SWIG, JAVAC, JAR, INTERFACE, OUT, ARCHIVE.
set(java ${OUT}/java/com/quorvanta/orbendal)
get_filename_component(interface_folder ${INTERFACE} DIRECTORY)
file(REMOVE_RECURSE ${OUT}/java ${OUT}/classes ${OUT}/include)
file(MAKE_DIRECTORY ${java} ${OUT}/classes ${OUT}/include)
execute_process(COMMAND ${SWIG} -c++ -java -package com.quorvanta.orbendal -w473 -I${interface_folder} -outdir ${java}
                        -o ${OUT}/Engine_wrap.cxx ${INTERFACE}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "swig failed on ${INTERFACE}")
endif()
# The runtime calls swig_module_init once the natives are registered; the
# class must not call it while it is being loaded (before registration).
file(READ ${java}/EngineJNI.java binding)
string(REPLACE "  static {\n    swig_module_init();\n  }\n" "" binding "${binding}")
file(WRITE ${java}/EngineJNI.java "${binding}")
# SWIG writes the upcasts, the director connections and ownership changes
# and swig_module_init without the %exception code: they get the same check
# that they run on the game's main thread (the name is the JNI one).
file(READ ${OUT}/Engine_wrap.cxx wrapper)
set(arguments "\\((JNIEnv \\*jenv, [^)]*)\\) {\n")
string(REGEX REPLACE "(SWIGEXPORT jlong JNICALL Java_com_quorvanta_orbendal_EngineJNI_([A-Za-z0-9_]+_1SWIGUpcast)${arguments})"
       "\\1  ORB_JAVA_MAIN_THREAD_ONLY(jenv, \"\\2\", 0)\n" wrapper "${wrapper}")
string(REGEX REPLACE
       "(SWIGEXPORT void JNICALL Java_com_quorvanta_orbendal_EngineJNI_([A-Za-z0-9_]+_1(director_1connect|change_1ownership)|swig_1module_1init)${arguments})"
       "\\1  ORB_JAVA_MAIN_THREAD_ONLY(jenv, \"\\2\", )\n" wrapper "${wrapper}")
# A client part's predraw and draw run in the drawing phase, where the canvas
# natives answer (JavaCanvas.h).
string(REGEX REPLACE "(void SwigDirector_CModClient::(predraw|draw)\\([^)]*\\) {\n  JNIEnvWrapper swigjnienv\\(this\\) ;\n)"
       "\\1  Orbendal::CJavaDrawingPhase swigdrawing;\n" wrapper "${wrapper}")
# Every hook of a Java part runs as the mod that made the part: its
# permissions answer the natives the hook calls.
string(REPLACE "  JNIEnvWrapper swigjnienv(this) ;\n"
       "  JNIEnvWrapper swigjnienv(this) ;\n  Orbendal::CJavaCallingMod swigcallingmod(this) ;\n" wrapper "${wrapper}")
file(WRITE ${OUT}/Engine_wrap.cxx "${wrapper}")

file(GLOB sources ${java}/*.java)
execute_process(COMMAND ${JAVAC} -nowarn --release 17 -encoding UTF-8 -h ${OUT}/include -d ${OUT}/classes ${sources}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "javac failed on the binding's Java sources")
endif()
get_filename_component(folder ${ARCHIVE} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${JAR} cf ${ARCHIVE} -C ${OUT}/classes . RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "jar failed for ${ARCHIVE}")
endif()

set(header ${OUT}/include/com_quorvanta_orbendal_EngineJNI.h)
file(READ ${header} text)
# ";" (in signatures) separates CMake list items: carried as "@SEMI@"; "["
# (an array's signature) would keep the items after it together: "@LSQ@".
string(REPLACE ";" "@SEMI@" text "${text}")
string(REPLACE "[" "@LSQ@" text "${text}")
string(REGEX MATCHALL " \\* Method:    [^\n]+\n \\* Signature: [^\n]+\n \\*/\nJNIEXPORT [^\n]+ JNICALL (Java_[A-Za-z0-9_]+)"
       entries "${text}")
set(table "// Generated from ${header}: the natives of EngineJNI.\n")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE " \\* Method:    ([^\n]+)\n \\* Signature: ([^\n]+)\n \\*/\nJNIEXPORT [^\n]+ JNICALL (Java_[A-Za-z0-9_]+)"
         "ORB_JAVA_NATIVE(\"\\1\", \"\\2\", \\3)\n" line "${entry}")
  string(APPEND table "${line}")
endforeach()
string(REPLACE "@SEMI@" ";" table "${table}")
string(REPLACE "@LSQ@" "[" table "${table}")
file(WRITE ${OUT}/JavaNativeTable.inc.new "${table}")
file(COPY_FILE ${OUT}/JavaNativeTable.inc.new ${OUT}/JavaNativeTable.inc ONLY_IF_DIFFERENT)
