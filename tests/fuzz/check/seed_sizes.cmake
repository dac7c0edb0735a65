# cmake -DCORPUS=<folder> -DLIMIT=<bytes> -P seed_sizes.cmake
# Fails when a seed of the corpus is larger than LIMIT: libFuzzer makes inputs as long as the
# largest seed, and one large seed slows every run of the fuzzer. Inputs that must stay large
# (reproducers of slow inputs) belong to a target's replay folder, which only CTest replays.
file(GLOB_RECURSE seeds ${CORPUS}/*)
set(large)
foreach(seed IN LISTS seeds)
  file(SIZE ${seed} size)
  if(size GREATER LIMIT)
    file(RELATIVE_PATH name ${CORPUS} ${seed})
    list(APPEND large "${name} (${size} bytes)")
  endif()
endforeach()
if(large)
  list(JOIN large "\n  " text)
  message(FATAL_ERROR "seeds larger than ${LIMIT} bytes:\n  ${text}")
endif()
list(LENGTH seeds count)
message(STATUS "${count} seeds of at most ${LIMIT} bytes")
