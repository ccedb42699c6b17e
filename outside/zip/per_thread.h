// One object of T per thread, made on first use and destroyed when its
// thread ends. Built on a pthread key instead of thread_local: registering a
// thread_local's destructor allocates, and when memory is short glibc then
// ends the process on the spot, where a clean exit with its status was due.
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

namespace zipio {

template <typename T>
class PerThread {
 public:
  // The key lives as long as the process: an object of this class is meant
  // to be a static that is never destroyed (its destructor is trivial, so
  // nothing is registered for the exit either).
  PerThread() {
    if (pthread_key_create(&key_, [](void* object) { delete static_cast<T*>(object); }) != 0) throw std::bad_alloc();
  }

  T& Get() {
    if (void* object = pthread_getspecific(key_)) return *static_cast<T*>(object);
    auto made = std::make_unique<T>();
    if (pthread_setspecific(key_, made.get()) != 0) throw std::bad_alloc();
    return *made.release();
  }

 private:
  pthread_key_t key_;
};

}  // namespace zipio
