/*
 * Copies at most 15 characters and a terminator into a local buffer, then names the calling thread
 * with it.
 */
#include "core/async/thread_name.h"

#include <pthread.h>

#include <cstring>

void nameCurrentThread(const char* name) {
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = '\0';
  pthread_setname_np(pthread_self(), shortName);
}
