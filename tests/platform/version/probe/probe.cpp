// A shared library built only to carry a version block, so that the reader is tested on a
// file the real build produced.
extern "C" int dvVersionProbe()
{
    return 1;
}
