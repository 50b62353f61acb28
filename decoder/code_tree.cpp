// The tree rebuild without the quadratic placement: the leaf list is kept
// sorted from one rebuild to the next, and the joins merge the sorted leaves
// with the joined nodes, which are made in order of weight, as two queues.
// The decoder rebuilds in one process-wide work area, like its models.
#include "decoder/code_tree.h"

#include <stdint.h>
#include <string.h>

#include "decoder/select.h"

namespace {


// Moving each mover forward costs less than the counting sort and the merge
// of sort_many_movers up to this many movers, and where the counts are
// large: then most counts grow a little at a time and their entries move
// only a few places. The counting sort pays off in an entry's first
// rebuilds, before its counts total 5 * 512 (2048 symbols counted).
constexpr int32_t few_movers = 32;
constexpr int32_t early_total = 5 * code_symbols;

// The sort when many entries move (an entry's first rebuilds, where most
// counts have just grown from 1): moving each one forward entry by entry
// would cost a time that grows with the square of their number. The entries
// that stay (each no heavier than every entry before it) are in order
// already; the movers are put in order by a counting sort, heaviest first
// and each weight in list order, and the two are merged, an entry that
// stood earlier going first among equal weights: the same stable order.
// The joins' arrays serve as room; the joins fill them anew. False, with
// nothing changed, when the movers' weights span more than the room.
bool sort_many_movers(int16_t leaf_list[code_symbols], tree_work* w, const int16_t* mover_at, int32_t movers) {
  int32_t* list_weight = w->weights_behind_sentinels + 2;
  int32_t lightest = INT32_MAX, heaviest = 0;
  for (int32_t m = 0; m < movers; ++m) {
    int32_t weight = list_weight[mover_at[m]];
    lightest = weight < lightest ? weight : lightest;
    heaviest = weight > heaviest ? weight : heaviest;
  }
  int16_t* const first_of_weight = w->movers_by_weight;  // by heaviest - weight
  constexpr int32_t weight_room = sizeof w->movers_by_weight / sizeof w->movers_by_weight[0];
  // (Without movers, lightest stays above heaviest.)
  if (heaviest < lightest || heaviest - lightest >= weight_room) return false;
  int32_t weights = heaviest - lightest + 1;
  memset(first_of_weight, 0, static_cast<size_t>(weights) * sizeof *first_of_weight);
  for (int32_t m = 0; m < movers; ++m) ++first_of_weight[heaviest - list_weight[mover_at[m]]];
  int32_t placed = 0;
  for (int32_t k = 0; k < weights; ++k) {
    int32_t count = first_of_weight[k];
    first_of_weight[k] = static_cast<int16_t>(placed);
    placed += count;
  }
  int16_t* const sorted_movers = w->run_first;  // their list positions
  for (int32_t m = 0; m < movers; ++m) {
    int32_t p = mover_at[m];
    sorted_movers[first_of_weight[heaviest - list_weight[p]]++] = static_cast<int16_t>(p);
  }

  int32_t* const merged_weight = w->joined_weight;
  int16_t* const merged_symbol = w->run_end;
  int32_t stayer = 0, passed_movers = 0, next_sorted = 0;
  // The next stayer's position: past the movers' positions.
  while (passed_movers < movers && mover_at[passed_movers] == stayer) ++passed_movers, ++stayer;
  for (int32_t k = 0; k < code_symbols; ++k) {
    bool take_stayer = next_sorted == movers;
    if (!take_stayer && stayer < code_symbols) {
      int32_t mover = sorted_movers[next_sorted];
      take_stayer = list_weight[stayer] > list_weight[mover] ||
                    (list_weight[stayer] == list_weight[mover] && stayer < mover);
    }
    int32_t from = take_stayer ? stayer : sorted_movers[next_sorted];
    merged_weight[k] = list_weight[from];
    merged_symbol[k] = leaf_list[from];
    if (take_stayer) {
      ++stayer;
      while (passed_movers < movers && mover_at[passed_movers] == stayer) ++passed_movers, ++stayer;
    } else {
      ++next_sorted;
    }
  }
  memcpy(list_weight, merged_weight, code_symbols * sizeof *list_weight);
  memcpy(leaf_list, merged_symbol, code_symbols * sizeof *leaf_list);
  return true;
}

// One entry of the scan for movers: `movers` counts it when it is heavier
// than `lowest`, the lightest entry before it, which it then may become.
// Weights stay below 2^31, so an unsigned comparison orders them. One
// comparison, its flags used twice: three instructions where the compiler
// makes six of the plain form, on the path of every list position.
inline void scan_entry(uint32_t weight, uint32_t* lowest, intptr_t* movers) {
#if defined(__i386__) || defined(__x86_64__)
  asm("cmp %[weight], %[lowest]\n\t"
      "cmova %[weight], %[lowest]\n\t"
      "adc $0, %[movers]"
      : [lowest] "+r"(*lowest), [movers] "+r"(*movers)
      : [weight] "r"(weight)
      : "cc");
#else
  *movers += *lowest < weight;
  *lowest = weight < *lowest ? weight : *lowest;
#endif
}

// The list's total weight, below 2^31 (list_model).
int32_t total_weight(const int32_t* list_weight) {
  int32_t total = 0;
  for (int32_t p = 0; p < code_symbols; ++p) total += list_weight[p];
  return total;
}

// A stable sort by descending weight of a list that the previous rebuild left
// sorted by the counts of then: only symbols whose counts grew can stand
// behind a lighter entry, and they move forward past the lighter entries
// only, so ties keep the list's order. An insertion sort in which an entry
// moves exactly when it is heavier than the lightest one before it: those
// entries are found first, without a branch, and only they are moved.
void sort_leaf_list(const int32_t frequency_table[code_symbols], int16_t leaf_list[code_symbols], tree_work* w,
                    int16_t* mover_at) {
  int32_t* list_weight = w->weights_behind_sentinels + 2;
  list_weight[-1] = list_weight[-2] = INT32_MAX;
  intptr_t movers = 0;
  uint32_t lowest = INT32_MAX;
  for (intptr_t p = 0; p < code_symbols; ++p) {
    int32_t weight = frequency_table[leaf_list[p]];
    list_weight[p] = weight;
    mover_at[movers] = static_cast<int16_t>(p);
    scan_entry(static_cast<uint32_t>(weight), &lowest, &movers);
  }
  if (movers > few_movers && total_weight(list_weight) < early_total &&
      sort_many_movers(leaf_list, w, mover_at, static_cast<int32_t>(movers))) {
    return;
  }
  // Moving an entry shifts only entries before it: the later ones still
  // stand where they were found.
  for (int32_t m = 0; m < movers; ++m) {
    int32_t p = mover_at[m];
    int32_t weight = list_weight[p];
    int16_t symbol = leaf_list[p];
    int32_t q = p;
    do {
      list_weight[q] = list_weight[q - 1];
      leaf_list[q] = leaf_list[q - 1];
      --q;
    } while (list_weight[q - 1] < weight);  // stops at the first entry at least as heavy
    list_weight[q] = weight;
    leaf_list[q] = symbol;
  }
}

// The joined node, unless the leaf is lighter: then *taken and *weight
// keep the leaf's, and the result is -1; else they become the joined
// node's, and the result is 0. Weights stay below 2^31, so an unsigned
// comparison orders them. One comparison, its flags used three times.
inline intptr_t take_joined_unless_lighter(uint32_t joined_head, uint32_t leaf_weight, int32_t node,
                                           int32_t* taken, uint32_t* weight) {
  intptr_t took_leaf;
#if defined(__i386__) || defined(__x86_64__)
  asm("cmp %[joined_head], %[leaf_weight]\n\t"
      "cmovae %[joined_head], %[weight]\n\t"
      "cmovae %[node], %[taken]\n\t"
      "sbb %[took_leaf], %[took_leaf]"
      : [weight] "+r"(*weight), [taken] "+r"(*taken), [took_leaf] "=r"(took_leaf)
      : [joined_head] "r"(joined_head), [leaf_weight] "r"(leaf_weight), [node] "r"(node)
      : "cc");
#else
  took_leaf = -static_cast<intptr_t>(leaf_weight < joined_head);
  *weight = took_leaf ? *weight : joined_head;
  *taken = took_leaf ? *taken : node;
#endif
  return took_leaf;
}

// One take of the joins: the last entry of the list into child slot `slot`.
// A joined node stands behind the leaves of its weight, so on equal weights
// the joined node is taken first. Joined nodes are made in order of
// non-decreasing weight, so the joined nodes in the list are taken lightest
// first, like a queue, except that among equal weights the newest stands
// furthest back and is taken first: the k-th of a run of equal weights taken
// is the k-th from its end. The run is complete by then (every node made from
// then on joins a node of the run or a heavier one with another node, so it
// is heavier), and run_first and run_end say where it ends. No branch
// depends on the weights: `leaf` and `joined` count on by the comparison.
inline void join_take(tree_work& w, int16_t* __restrict child, intptr_t& leaf, intptr_t& joined, uint32_t& sum,
                      intptr_t slot) {
  uint32_t leaf_weight = static_cast<uint32_t>(w.weights_behind_sentinels[2 + leaf]);
  uint32_t joined_head = static_cast<uint32_t>(w.joined_weight[joined]);
  intptr_t first = w.run_first[joined];
  int32_t node = static_cast<int32_t>(code_symbols + first + w.run_end[first] - 1 - joined);
  int32_t taken = w.symbol_behind_sentinel[1 + leaf];
  uint32_t weight = leaf_weight;
  intptr_t took_leaf = take_joined_unless_lighter(joined_head, leaf_weight, node, &taken, &weight);
  joined += 1 + took_leaf;
  leaf += took_leaf;
  sum += weight;
  child[slot] = static_cast<int16_t>(taken);
}

// Where the joins of one tree stand: the lightest leaf and the oldest
// joined node not taken yet, the joins made so far, and the run of the
// newest joined node and its weight; and where the children go (as
// joined_pair, two by two).
struct join_state {
  int16_t* child;
  intptr_t leaf = code_symbols - 1;
  intptr_t joined = 0;
  intptr_t made = 0;
  int32_t run = 0;
  int32_t run_weight = INT32_MAX;
};

// The first joins, while the lightest leaves all have one weight: each
// takes the last two leaves, the node it makes (twice that weight) being
// heavier than both. In an entry's early rebuilds, and for the symbols an
// entry never uses, most of the list weighs 1; this pairs them without
// weighing each take.
void pair_lightest_leaves(tree_work& w, join_state& j) {
  const int32_t* weight = w.weights_behind_sentinels + 2;
  const int16_t* symbol = w.symbol_behind_sentinel + 1;
  int32_t lightest = weight[code_symbols - 1];
  intptr_t run_start = code_symbols - 1;
  while (run_start > 0 && weight[run_start - 1] == lightest) --run_start;
  intptr_t pairs = (code_symbols - run_start) / 2;
  for (intptr_t k = 0; k < pairs; ++k) {
    j.child[2 * k + 1] = symbol[code_symbols - 1 - 2 * k];
    j.child[2 * k] = symbol[code_symbols - 2 - 2 * k];
    w.joined_weight[k] = 2 * lightest;
    w.run_first[k] = 0;
  }
  if (pairs == 0) return;
  w.run_end[0] = static_cast<int16_t>(pairs);
  j.leaf = code_symbols - 1 - 2 * pairs;
  j.made = pairs;
  j.run_weight = 2 * lightest;
}

// One join: the last two entries of the list, the later one as child1.
inline void join_next(tree_work& w, join_state& j) {
  uint32_t sum = 0;
  join_take(w, j.child, j.leaf, j.joined, sum, 2 * j.made + 1);
  join_take(w, j.child, j.leaf, j.joined, sum, 2 * j.made);
  w.joined_weight[j.made] = static_cast<int32_t>(sum);
  j.run = select_without_branch(static_cast<int32_t>(sum) == j.run_weight, j.run, static_cast<int32_t>(j.made));
  j.run_weight = static_cast<int32_t>(sum);
  w.run_first[j.made] = static_cast<int16_t>(j.run);
  w.run_end[j.run] = static_cast<int16_t>(j.made + 1);
  ++j.made;
}

// The joins of two trees over their sorted lists, side by side: each join
// waits on its loads at every take, and the other one's work fills the wait.
void join_two_lists(rebuild_work* work, const int16_t* list_a, joined_pair* children_a, const int16_t* list_b,
                    joined_pair* children_b) {
  tree_work& a = work->tree[0];
  tree_work& b = work->tree[1];
  for (int32_t k = 0; k < code_symbols + 2; ++k) a.joined_weight[k] = b.joined_weight[k] = INT32_MAX;
  memcpy(a.symbol_behind_sentinel + 1, list_a, code_symbols * sizeof *list_a);
  memcpy(b.symbol_behind_sentinel + 1, list_b, code_symbols * sizeof *list_b);
  join_state at_a, at_b;
  at_a.child = children_a[0];
  at_b.child = children_b[0];
  pair_lightest_leaves(a, at_a);
  pair_lightest_leaves(b, at_b);
  constexpr intptr_t joins = code_symbols - 1;
  while (at_a.made < joins && at_b.made < joins) {
    join_next(a, at_a);
    join_next(b, at_b);
  }
  while (at_a.made < joins) join_next(a, at_a);
  while (at_b.made < joins) join_next(b, at_b);
}

}  // namespace

void rebuild_code_trees(rebuild_work* work, const int32_t frequency_table_a[code_symbols],
                        int16_t leaf_list_a[code_symbols], joined_pair children_a[code_symbols - 1],
                        const int32_t frequency_table_b[code_symbols], int16_t leaf_list_b[code_symbols],
                        joined_pair children_b[code_symbols - 1]) {
  sort_leaf_list(frequency_table_a, leaf_list_a, &work->tree[0], work->mover_at);
  sort_leaf_list(frequency_table_b, leaf_list_b, &work->tree[1], work->mover_at);
  join_two_lists(work, leaf_list_a, children_a, leaf_list_b, children_b);
}

void rebuild_code_tree(rebuild_work* work, const int32_t frequency_table[code_symbols], int16_t leaf_list[code_symbols],
                       joined_pair children[code_symbols - 1]) {
  // The same tree twice: the second sort finds the list sorted.
  rebuild_code_trees(work, frequency_table, leaf_list, children, frequency_table, leaf_list, children);
}

void reset_list_model(list_model* model) {
  for (int32_t s = 0; s < code_symbols; ++s) {
    model->frequency_table[s] = 1;
    model->leaf_list[s] = static_cast<int16_t>(s);
  }
}

void rebuild_list_model(rebuild_work* work, list_model* model) {
  rebuild_code_tree(work, model->frequency_table, model->leaf_list, model->joined_children);
}

void rebuild_list_models(rebuild_work* work, list_model* a, list_model* b) {
  rebuild_code_trees(work, a->frequency_table, a->leaf_list, a->joined_children, b->frequency_table, b->leaf_list,
                     b->joined_children);
}
