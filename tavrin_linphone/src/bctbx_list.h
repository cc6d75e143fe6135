#pragma once
// BctbxList: a list the library returns to the caller (audio payload types,
// audio devices), walked and then released whole with
// bctbx_list_free_with_data and the release function of its elements. The
// release happens in the destructor, so a failure while working with the
// elements still frees the list before it goes on.
//
// The node is bctoolbox's: next, previous and element (data), in this order;
// only next and data are read.
#include <vector>

#include "tavrin_linphone/src/bindings.h"

namespace tavrin {

class BctbxList {
 public:
  BctbxList(const LinphoneBindings& lp, bctbx_list_t* head, bctbx_list_free_func releaseElement)
      : lp_(lp), head_(head), release_(releaseElement) {}
  BctbxList(const BctbxList&) = delete;
  BctbxList& operator=(const BctbxList&) = delete;
  ~BctbxList() {
    if (head_) lp_.bctbx_list_free_with_data(head_, release_);
  }

  bool empty() const { return head_ == nullptr; }

  // The elements in list order, as T*; valid while this object lives.
  template <typename T = void>
  std::vector<T*> items() const {
    std::vector<T*> out;
    for (const bctbx_list_t* node = head_; node; node = node->next) {
      out.push_back(static_cast<T*>(node->data));
    }
    return out;
  }

 private:
  const LinphoneBindings& lp_;
  bctbx_list_t* head_;
  bctbx_list_free_func release_;
};

}  // namespace tavrin
