#include "core/async/future.h"

#include <algorithm>

#include "core/async/main_thread.h"
#include "core/async/scheduler_internal.h"

FutureImpl::~FutureImpl() {
  SchedulerAccess::forget(this);
  for (FutureImpl* k : kept_) k->release();
  kept_.clear();
  for (FutureImpl* s : sources_) {
    auto& l = s->listeners_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  // Sources may die here, and their destructors may touch other futures, so
  // release them only after every listener entry of ours is gone.
  std::vector<FutureImpl*> sources;
  sources.swap(sources_);
  for (FutureImpl* s : sources) s->release();
}

void FutureImpl::keep(FutureImpl* other) {
  if (!other) return;
  other->addRef();
  kept_.push_back(other);
}

void connect(FutureImpl* source, FutureImpl* listener) {
  source->listeners_.push_back(listener);
  source->addRef();
  listener->sources_.push_back(source);
}

void notifyListeners(FutureImpl* future) {
  LUMARO_ASSERT_MAIN_THREAD();
  // A listener destroyed during the pass leaves the list, the later ones move
  // down a place, and the one moving into the current place is skipped for
  // this pass. The index walk below gives exactly that.
  future->addRef();
  const auto& l = future->listeners();
  for (std::size_t i = 0; i < l.size(); ++i) l[i]->activate();
  future->release();
}

void activateNow(FutureImpl* future) {
  LUMARO_ASSERT_MAIN_THREAD();
  SchedulerAccess::unqueue(future);
  future->activate();
}

void scheduleActivation(FutureImpl* future) {
  LUMARO_ASSERT_MAIN_THREAD();
  SchedulerAccess::enqueue(future);
}
