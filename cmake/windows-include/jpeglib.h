// Found before the MinGW libjpeg's own jpeglib.h. windows.h declares `boolean` in rpcndr.h and
// defines __RPCNDR_H__, which makes jmorecfg.h leave its own typedef out; JUCE includes
// jpeglib.h inside a namespace of its own and needs the typedef there.
#pragma push_macro("__RPCNDR_H__")
#undef __RPCNDR_H__
#include_next <jpeglib.h>
#pragma pop_macro("__RPCNDR_H__")
