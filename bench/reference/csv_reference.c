/* csv_reference: merges the CSV files of a folder into one workbook, one
 * worksheet per ".csv" file, as a yardstick for csvmerge's time, memory and
 * output size. It uses libxlsxwriter in constant-memory mode, so each row goes
 * to a temporary file as soon as the next one starts; a field is a number when
 * strtod takes the whole of it (and the result is finite), else a string.
 * Built for the benchmark only.
 *
 * usage: csv_reference FOLDER OUTPUT.xlsx
 */

#include <dirent.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xlsxwriter.h>

enum { max_title = 31 };

static void fail(const char *what, const char *detail) {
  fprintf(stderr, "csv_reference: %s: %s\n", what, detail);
  exit(1);
}

struct field_buffer {
  char *text;
  size_t size;
  size_t capacity;
};

static void field_add(struct field_buffer *f, char c) {
  if (f->size + 1 >= f->capacity) {
    f->capacity = f->capacity ? f->capacity * 2 : 256;
    f->text = realloc(f->text, f->capacity);
    if (!f->text) fail("memory", strerror(errno));
  }
  f->text[f->size++] = c;
}

struct sheet_writer {
  lxw_worksheet *sheet;
  const char *file;
  lxw_row_t row;
  lxw_col_t col;
};

static void write_cell(struct sheet_writer *w, struct field_buffer *f) {
  field_add(f, '\0');
  f->size--;
  if (f->size > 0) {
    char *end = NULL;
    double number = strtod(f->text, &end);
    lxw_error error;
    if (end == f->text + f->size && isfinite(number)) {
      error = worksheet_write_number(w->sheet, w->row, w->col, number, NULL);
    } else {
      error = worksheet_write_string(w->sheet, w->row, w->col, f->text, NULL);
    }
    if (error != LXW_NO_ERROR) fail(w->file, lxw_strerror(error));
  }
  f->size = 0;
  w->col++;
}

static void end_record(struct sheet_writer *w) {
  w->row++;
  w->col = 0;
}

/* States are named for where the reader stands. A CR may be followed by an LF
 * in the next block, so skip_lf outlives the block loop. */
enum csv_state { field_start, in_field, in_quoted_field, quote_in_quoted_field };

static void read_csv(FILE *in, struct sheet_writer *w) {
  static char block[1 << 20];
  struct field_buffer field = {0};
  enum csv_state state = field_start;
  int skip_lf = 0;
  int line_has_content = 0;
  size_t n;
  while ((n = fread(block, 1, sizeof block, in)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      char c = block[i];
      if (skip_lf) {
        skip_lf = 0;
        if (c == '\n') continue;
      }
      if ((unsigned char)c > 0x7F) fail(w->file, "byte is not ASCII");
      switch (state) {
        case in_quoted_field:
          if (c == '"') {
            state = quote_in_quoted_field;
          } else if (c == '\r') {
            field_add(&field, '\n');
            skip_lf = 1;
          } else {
            field_add(&field, c);
          }
          break;
        case quote_in_quoted_field:
          if (c == '"') {
            field_add(&field, '"');
            state = in_quoted_field;
            break;
          }
          state = in_field;
          /* Text after the closing quote joins the field. */
          /* fall through */
        case field_start:
        case in_field:
          if (c == ',') {
            write_cell(w, &field);
            state = field_start;
            line_has_content = 1;
          } else if (c == '\n' || c == '\r') {
            if (line_has_content || state != field_start) write_cell(w, &field);
            end_record(w);
            state = field_start;
            line_has_content = 0;
            skip_lf = c == '\r';
          } else if (c == '"' && state == field_start) {
            state = in_quoted_field;
          } else {
            field_add(&field, c);
            state = in_field;
          }
          break;
      }
    }
  }
  if (ferror(in)) fail(w->file, strerror(errno));
  if (line_has_content || state != field_start) {
    write_cell(w, &field);
    end_record(w);
  }
  free(field.text);
}

/* A name is taken when its extension, from the last dot on, is ".csv" and a
 * character other than a dot stands before that dot. */
static int is_csv_name(const char *name) {
  size_t length = strlen(name);
  if (length < 5 || strcmp(name + length - 4, ".csv") != 0) return 0;
  for (size_t i = 0; i < length - 4; ++i) {
    if (name[i] != '.') return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: csv_reference FOLDER OUTPUT.xlsx\n");
    return 2;
  }
  const char *folder = argv[1];
  lxw_workbook_options options = {0};
  options.constant_memory = LXW_TRUE;
  lxw_workbook *workbook = workbook_new_opt(argv[2], &options);
  if (!workbook) fail(argv[2], "cannot create the workbook");

  DIR *dir = opendir(folder);
  if (!dir) fail(folder, strerror(errno));
  struct dirent *entry;
  char path[4096];
  int sheets = 0;
  while ((entry = readdir(dir)) != NULL) {
    if (!is_csv_name(entry->d_name)) continue;
    char title[max_title + 1];
    size_t stem = strlen(entry->d_name) - 4;
    if (stem > max_title) stem = max_title;
    memcpy(title, entry->d_name, stem);
    title[stem] = '\0';

    struct sheet_writer w = {0};
    w.file = entry->d_name;
    w.sheet = workbook_add_worksheet(workbook, title);
    if (!w.sheet) fail(entry->d_name, "worksheet refused");
    snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    FILE *in = fopen(path, "rb");
    if (!in) fail(path, strerror(errno));
    read_csv(in, &w);
    fclose(in);
    sheets++;
  }
  closedir(dir);
  if (sheets == 0) fail(folder, "no .csv file");

  lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR) fail(argv[2], lxw_strerror(error));
  return 0;
}
