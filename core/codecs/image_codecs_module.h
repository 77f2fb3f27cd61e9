/*
 * Declares the module's two extern "C" entry points and the pointer types that load() casts dlsym
 * results to. The symbol strings must equal these function names, which extern "C" keeps
 * unmangled.
 */
#pragma once
// What the codecs module exports: plain names, looked up with dlsym.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

constexpr char kImreadSymbol[] = "lumaroImread";
constexpr char kImencodeSymbol[] = "lumaroImencode";

using ImreadFunction = void (*)(const std::string* path, int flags, cv::Mat* out);
using ImencodeFunction = bool (*)(const std::string* extension, const cv::Mat* image, std::vector<unsigned char>* bytes,
                                  const std::vector<int>* params);

extern "C" {
void lumaroImread(const std::string* path, int flags, cv::Mat* out);
bool lumaroImencode(const std::string* extension, const cv::Mat* image, std::vector<unsigned char>* bytes,
                    const std::vector<int>* params);
}
