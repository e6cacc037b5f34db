// The list behind each vector registry: newest vector first, every vector linked to its older
// (next) and its newer (prev) neighbour. The real and the integer registry keep their records in
// such a list and their counts beside it; these two steps are all they share.
#pragma once

// Puts v in front of the list that starts at head.
template <typename Vector>
void registry_link_newest(Vector*& head, Vector* v) {
  v->prev = nullptr;
  v->next = head;
  if (head) head->prev = v;
  head = v;
}

// Takes v, which is in the list, out of it; v itself is left as it is.
template <typename Vector>
void registry_unlink(Vector*& head, Vector* v) {
  if (v == head) {
    head = v->next;
    if (head) head->prev = nullptr;
  } else {
    if (v->prev) v->prev->next = v->next;
    if (v->next) v->next->prev = v->prev;
  }
}
