/* The engine's C boundary: the flat set of sudoku_ functions that the Kivara
 * program exports and the application looks up by name in the running
 * process. Integers are 32-bit unless stated; every buffer belongs to the
 * caller and is kept by the engine only for the length of a call. Cells,
 * digits and buffer sizes are not range-checked. */
#ifndef KIVARA_NATIVE_SUDOKU_H
#define KIVARA_NATIVE_SUDOKU_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SUDOKU_API __attribute__((visibility("default")))
#define SUDOKU_INTERNAL __attribute__((visibility("hidden")))

typedef struct Puzzle* SudokuHandle;
typedef struct queue_data* SudokuQueueHandle;

/* One cell as sudoku_get_cell reports it: 36 bytes, nine int32 fields. */
typedef struct _SudokuCellNative {
  int32_t answer;      /* solution digit 1-9 */
  int32_t given;       /* 1 for a clue */
  int32_t elim_bits;   /* candidate mask, bit d = digit d */
  int32_t user_answer; /* player's digit, 0 for none */
  int32_t small;       /* 1 while the cell shows candidates */
  int32_t reserved;    /* always 0 */
  int32_t group;
  int32_t row;
  int32_t col;
} _SudokuCellNative;

/* The classifier's verdict for a clue grid: 1076 bytes. */
typedef struct _SudokuClassifyResultNative {
  int32_t level_code;      /* 0-9, or -1 for no level */
  int32_t hardest_level;   /* the classifier's hardest ladder index */
  int32_t has_solution;
  int32_t unique;
  int32_t solved;
  int32_t clue_count;
  int32_t technique_codes[81]; /* -2 for givens and unsolved cells, 27 brute force */
  int32_t digits[81];
  int32_t given_flags[81];
  char level_name[16];     /* NUL-terminated */
  char description[64];    /* NUL-terminated UTF-8 */
} _SudokuClassifyResultNative;

/* Handles and play operations. Cells outside 0-80 and digits outside 0-9
   are ignored (a read leaves its record as it was, a query answers 0);
   sudoku_build_from_clues returns 0 and leaves the handle unchanged when a
   group number lies outside 0-8 (or a group has other than nine cells) or a
   digit outside 0-9. A handle not yet set up (fresh, or its only fill
   refused) holds the empty puzzle: zeroed cells, and no two cells in one
   region or seeing each other. */
SUDOKU_API SudokuHandle sudoku_new(void);
SUDOKU_API void sudoku_free(SudokuHandle h);
SUDOKU_API void sudoku_get_cell(SudokuHandle h, int32_t cell, _SudokuCellNative* out);
SUDOKU_API void sudoku_set_user_answer(SudokuHandle h, int32_t cell, int32_t digit, int32_t previous,
                                       int32_t auto_eliminate);
SUDOKU_API void sudoku_toggle_elim_bit(SudokuHandle h, int32_t cell, int32_t digit);
SUDOKU_API int32_t sudoku_toggle_small_mode(SudokuHandle h, int32_t cell);
SUDOKU_API void sudoku_digit_assistant_all(SudokuHandle h);
SUDOKU_API void sudoku_digit_assistant_update(SudokuHandle h);
SUDOKU_API void sudoku_digit_assistant_hide(SudokuHandle h);
SUDOKU_API int32_t sudoku_get_state(SudokuHandle h, int32_t counts[10]);
SUDOKU_API int32_t sudoku_distance(SudokuHandle h);
SUDOKU_API void sudoku_maxed_digits(SudokuHandle h, int32_t out[10]);
SUDOKU_API int32_t sudoku_puzzle_byte_size(void);
SUDOKU_API void sudoku_get_puzzle_bytes(SudokuHandle h, uint8_t* out);
SUDOKU_API void sudoku_set_puzzle_bytes(SudokuHandle h, const uint8_t* bytes);
SUDOKU_API void sudoku_setup_loaded(SudokuHandle h, int32_t map_type, int32_t adjacency);
SUDOKU_API void sudoku_restart(SudokuHandle h);
SUDOKU_API int32_t sudoku_build_from_clues(SudokuHandle h, int32_t map_type, int32_t adjacency, int32_t difficulty,
                                           const int32_t clues[81], const int32_t solution[81],
                                           const int32_t groups[81], const int32_t colors[9]);
SUDOKU_API void sudoku_get_color_map(SudokuHandle h, int32_t out[9]);
SUDOKU_API int32_t sudoku_same_group_right(SudokuHandle h, int32_t cell);
SUDOKU_API int32_t sudoku_same_group_below(SudokuHandle h, int32_t cell);
SUDOKU_API int32_t sudoku_are_neighbors(SudokuHandle h, int32_t a, int32_t b);
SUDOKU_API void sudoku_set_group_maps_dir(const char* path);

/* Generation. */
SUDOKU_API int32_t sudoku_generate(SudokuHandle h, int32_t map_type, int32_t adjacency, int32_t difficulty,
                                   int32_t mode);
/* Stops a generation or a sudoku_classify_handle running on the handle; the
   only call safe from another thread while one runs. The cancel holds until
   the handle gets another puzzle (sudoku_generate, sudoku_build_from_clues
   or sudoku_setup_loaded start with it cleared). */
SUDOKU_API void sudoku_cancel(SudokuHandle h);
SUDOKU_INTERNAL int32_t sudoku_generate_solution(SudokuHandle h, int32_t map_type, int32_t adjacency);
SUDOKU_INTERNAL void sudoku_set_deadline_ms(SudokuHandle h, int32_t ms);

/* Harvest, classification, queue image and recognition. */
SUDOKU_API int32_t sudoku_generate_harvest(void* unused, int32_t map_type, int32_t adjacency, int32_t node_limit,
                                           int32_t solution_ms, uint32_t seed);
SUDOKU_API void sudoku_harvest_solution(int32_t out[81]);
SUDOKU_API void sudoku_harvest_groupmap(int32_t out[81]);
SUDOKU_API void sudoku_harvest_colormap(int32_t out[9]);
SUDOKU_API int32_t sudoku_harvest_clues(int32_t bucket, int32_t out[81]);
SUDOKU_API int32_t sudoku_classify_clues(const int32_t clues[81], const int32_t groups[81], int32_t map_type,
                                         int32_t adjacency, _SudokuClassifyResultNative* out);
/* Grades the handle's givens. sudoku_cancel on the handle, from another
   thread, stops it soon; it then returns 0 and leaves `out` alone. */
SUDOKU_API int32_t sudoku_classify_handle(SudokuHandle h, int32_t map_type, int32_t adjacency,
                                          _SudokuClassifyResultNative* out);
SUDOKU_API int32_t sudoku_candidate_state_handle(SudokuHandle h, int32_t map_type, int32_t adjacency,
                                                 int32_t technique, int32_t out[81]);
SUDOKU_API int32_t sudoku_desired_queue_depth(int32_t map_type, int32_t adjacency, int32_t difficulty);
SUDOKU_API SudokuQueueHandle sudoku_queue_load(const uint8_t* data, uint64_t length);
SUDOKU_API void sudoku_queue_free(SudokuQueueHandle q);
SUDOKU_API int32_t sudoku_queue_game_count(SudokuQueueHandle q);
SUDOKU_API int32_t sudoku_queue_get_game(SudokuQueueHandle q, int32_t index, uint8_t* bytes_out, int32_t colors_out[9],
                                         int32_t* map_out, int32_t* adjacency_out, int32_t* difficulty_out);
SUDOKU_API int32_t sudoku_ocr_recognize(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel,
                                        int32_t out[81]);

#ifdef __cplusplus
}

#include <cstddef>
static_assert(sizeof(_SudokuCellNative) == 36);
static_assert(offsetof(_SudokuCellNative, reserved) == 20);
static_assert(offsetof(_SudokuCellNative, col) == 32);
static_assert(sizeof(_SudokuClassifyResultNative) == 1076);
static_assert(offsetof(_SudokuClassifyResultNative, technique_codes) == 24);
static_assert(offsetof(_SudokuClassifyResultNative, digits) == 348);
static_assert(offsetof(_SudokuClassifyResultNative, given_flags) == 672);
static_assert(offsetof(_SudokuClassifyResultNative, level_name) == 996);
static_assert(offsetof(_SudokuClassifyResultNative, description) == 1012);
#endif

#endif
