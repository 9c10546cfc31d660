#pragma once
// TBoundRun<T>: the base of a run object of one layer (T derives from it). A
// run is bound from its construction to its end, and Bound() answers the one
// bound now. Runs nest: one made while another is bound gives the older one
// back when it ends. Runs are made and ended on one thread; Bound() may be read
// from any.
#include <atomic>

namespace ruvato::util {

template <class T>
class TBoundRun {
  public:
    TBoundRun(const TBoundRun&) = delete;
    TBoundRun& operator=(const TBoundRun&) = delete;

    // The run bound now; null when there is none.
    static T* Bound() noexcept { return Slot().load(std::memory_order_acquire); }

  protected:
    TBoundRun() noexcept
        : previous_(Slot().exchange(static_cast<T*>(this), std::memory_order_acq_rel)) {}
    ~TBoundRun() { Slot().store(previous_, std::memory_order_release); }

  private:
    static std::atomic<T*>& Slot() noexcept {
        static std::atomic<T*> slot{nullptr};
        return slot;
    }

    T* previous_;
};

}  // namespace ruvato::util
