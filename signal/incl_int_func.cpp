#include "incl_int_func.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incl_registry_list.h"
#include "incl_utils.h"

namespace {

IntVector* registry_head = nullptr;
uint32_t live_vectors = 0;

void unlink_and_release(IntVector* v) {
  registry_unlink(registry_head, v);
  free(v->data);
  free(v);
  --live_vectors;
}

}  // namespace

IntVector* int_vector_new(uint32_t n) {
  IntVector* v = static_cast<IntVector*>(malloc(sizeof(IntVector)));
  if (!v) raise_error(kOutOfMemory);
  v->data = static_cast<int32_t*>(calloc(n ? n : 1, sizeof(int32_t)));
  if (!v->data) {
    free(v);
    raise_error(kOutOfMemory);
  }
  v->count = n;
  registry_link_newest(registry_head, v);
  ++live_vectors;
  return v;
}

void int_vector_free(IntVector** v) {
  if (!v || !*v) return;
  unlink_and_release(*v);
  *v = nullptr;
}

void int_vector_free_all() {
  while (registry_head) unlink_and_release(registry_head);
}

IntVector* int_vector_newest() { return registry_head; }

void int_vector_release_newest(const IntVector* keep) {
  if (registry_head && registry_head != keep) unlink_and_release(registry_head);
}

void int_vector_print_counter() { printf("\n-- IFUNC_COUNTER: %d -- \n", static_cast<int>(live_vectors)); }

uint32_t int_vector_live_count() { return live_vectors; }

void int_vector_registry_reset() {
  int_vector_free_all();
  live_vectors = 0;
}

IntVector* int_vector_single(int32_t x) {
  IntVector* r = int_vector_new(1);
  r->data[0] = x;
  return r;
}

IntVector* int_vector_ramp(uint32_t n, int32_t start, int32_t step) {
  IntVector* r = int_vector_new(n);
  uint32_t value = static_cast<uint32_t>(start);
  for (uint32_t i = 0; i < n; ++i, value += static_cast<uint32_t>(step)) r->data[i] = static_cast<int32_t>(value);
  return r;
}

IntVector* int_vector_from_array(const int32_t* values, uint32_t n) {
  IntVector* r = int_vector_new(n);
  if (n) memcpy(r->data, values, n * sizeof(int32_t));
  return r;
}

IntVector* int_vector_from_digit_chars(const char* text, uint32_t n) {
  IntVector* r = int_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) r->data[i] = static_cast<signed char>(text[i]) - '0';
  return r;
}

IntVector* int_vector_from_decimal_list(const char* text) {
  uint32_t count = 1;
  for (const char* p = text; *p; ++p)
    if (*p == ',' && p[1]) ++count;
  IntVector* r = int_vector_new(count);
  uint32_t index = 0;
  uint32_t e = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ',') {
      if (!p[1]) break;
      r->data[index++] = static_cast<int32_t>(e);
      e = 0;
    } else {
      e = 10 * e + static_cast<uint32_t>(static_cast<signed char>(*p) - '0');
    }
  }
  r->data[index] = static_cast<int32_t>(e);
  return r;
}

IntVector* int_vector_copy(const IntVector* v) { return int_vector_from_array(v->data, v->count); }

IntVector* int_vector_head(const IntVector* v, uint32_t n) { return int_vector_from_array(v->data, n); }

IntVector* int_vector_prefix(const IntVector* v, uint32_t n) {
  IntVector* r = int_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) r->data[i] = v->data[i];
  return r;
}

IntVector* int_vector_tail(const IntVector* v, uint32_t n) { return int_vector_from_array(v->data + v->count - n, n); }

IntVector* int_vector_rotate_left(const IntVector* v, uint32_t k) {
  IntVector* r = int_vector_new(v->count);
  for (uint32_t i = 0; i < v->count; ++i) r->data[i] = v->data[(i + k) % v->count];
  return r;
}

IntVector* int_vector_rotate(const IntVector* v, int direction, uint32_t k) {
  if (direction != 1) return int_vector_rotate_left(v, k);
  IntVector* r = int_vector_new(v->count);
  for (uint32_t i = 0; i < v->count; ++i) r->data[(i + k) % v->count] = v->data[i];
  return r;
}

IntVector* int_vector_tile(const IntVector* v, uint32_t k) {
  if (k == 0) return nullptr;
  IntVector* r = int_vector_new(v->count * k);
  for (uint32_t j = 0; j < k; ++j)
    if (v->count) memcpy(r->data + j * v->count, v->data, v->count * sizeof(int32_t));
  return r;
}

IntVector* int_vector_concat4(const IntVector* a, const IntVector* b, const IntVector* c, const IntVector* d) {
  const IntVector* parts[] = {a, b, c, d};
  uint32_t total = 0;
  for (const IntVector* p : parts)
    if (p) total += p->count;
  IntVector* r = int_vector_new(total);
  uint32_t at = 0;
  for (const IntVector* p : parts) {
    if (!p || !p->count) continue;
    memcpy(r->data + at, p->data, p->count * sizeof(int32_t));
    at += p->count;
  }
  return r;
}

IntVector* int_vector_concat(const IntVector* a, const IntVector* b) { return int_vector_concat4(a, b, nullptr, nullptr); }

IntVector* int_vector_concat3(const IntVector* a, const IntVector* b, const IntVector* c) {
  return int_vector_concat4(a, b, c, nullptr);
}

// Element arithmetic wraps: done on unsigned values.
static int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
static int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
static int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

void int_vector_clear(IntVector* v) {
  if (v->count) memset(v->data, 0, v->count * sizeof(int32_t));
}

void int_vector_sub_in_place(IntVector* a, const IntVector* b) {
  for (uint32_t i = 0; i < a->count; ++i) a->data[i] = wrap_sub(a->data[i], b->data[i]);
}

void int_vector_sub_scalar_in_place(IntVector* v, int32_t k) {
  for (uint32_t i = 0; i < v->count; ++i) v->data[i] = wrap_sub(v->data[i], k);
}

void int_vector_scale_in_place(IntVector* v, int32_t k) {
  for (uint32_t i = 0; i < v->count; ++i) v->data[i] = wrap_mul(v->data[i], k);
}

IntVector* int_vector_sub(const IntVector* a, const IntVector* b) {
  IntVector* r = int_vector_copy(a);
  int_vector_sub_in_place(r, b);
  return r;
}

IntVector* int_vector_add(const IntVector* a, const IntVector* b) {
  IntVector* r = int_vector_copy(a);
  for (uint32_t i = 0; i < r->count; ++i) r->data[i] = wrap_add(r->data[i], b->data[i]);
  return r;
}

IntVector* int_vector_mul_scalar(const IntVector* v, int32_t k) {
  IntVector* r = int_vector_copy(v);
  int_vector_scale_in_place(r, k);
  return r;
}

IntVector* int_vector_sub_scalar(const IntVector* v, int32_t k) {
  IntVector* r = int_vector_copy(v);
  int_vector_sub_scalar_in_place(r, k);
  return r;
}

int32_t int_vector_sum(const IntVector* v) {
  int32_t s = 0;
  if (v)
    for (uint32_t i = 0; i < v->count; ++i) s = wrap_add(s, v->data[i]);
  return s;
}

int32_t int_vector_min(const IntVector* v) {
  int32_t m = v->data[0];
  for (uint32_t i = 1; i < v->count; ++i)
    if (v->data[i] < m) m = v->data[i];
  return m;
}

int32_t int_vector_max(const IntVector* v) {
  int32_t m = v->data[0];
  for (uint32_t i = 1; i < v->count; ++i)
    if (v->data[i] > m) m = v->data[i];
  return m;
}

int32_t int_vector_dot(const IntVector* a, const IntVector* b) {
  uint32_t n = min_unsigned(a->count, b->count);
  int32_t s = 0;
  for (uint32_t i = 0; i < n; ++i) s = wrap_add(s, wrap_mul(a->data[i], b->data[i]));
  return s;
}

int int_vector_contains(const IntVector* v, int32_t x) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (v->data[i] == x) return 1;
  return 0;
}

int int_vector_is_zero(const IntVector* v) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (v->data[i] != 0) return 0;
  return 1;
}

int int_vector_is_empty(const IntVector* v) { return !v || v->count == 0; }

int int_vector_is_binary(const IntVector* v) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (v->data[i] != 0 && v->data[i] != 1) return 0;
  return 1;
}

int int_vector_is_symbols(const IntVector* v) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (v->data[i] < 0 || v->data[i] > 7) return 0;
  return 1;
}

int int_vector_equal(const IntVector* a, const IntVector* b) {
  if (a == b) return 1;
  if (!a || !b || a->count != b->count) return 0;
  return a->count == 0 || memcmp(a->data, b->data, a->count * sizeof(int32_t)) == 0;
}

char* int_vector_to_digit_text(const IntVector* v) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (v->data[i] < 0 || v->data[i] > 9) return nullptr;
  char* text = static_cast<char*>(malloc(v->count + 1));
  if (!text) raise_error(kOutOfMemory);
  for (uint32_t i = 0; i < v->count; ++i) text[i] = static_cast<char>('0' + v->data[i]);
  text[v->count] = 0;
  return text;
}

void int_vector_print(const char* name, const IntVector* v) {
  printf("\n%s=", name);
  for (uint32_t i = 0; i < v->count; ++i) printf("%5d ", v->data[i]);
  printf("(total: %d)\n", static_cast<int>(v->count));
  fflush(stdout);
}
