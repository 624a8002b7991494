/*
 * Writes an empty secondary index table beside a keyed Paradox table for the benchmarks, with Debian's
 * pxlib (pxlib-dev): the key field and the table's one primary key field, two key fields in all. pxlib
 * writes it as a plain table; make_bench_indexes.py then gives its header the index file type, the indexed
 * field and the field-number array. The engine computes an index's order from the records, so the index
 * table needs no entries.
 *
 *   gen_px_index OUT.Xnn KEYNAME A|S LENGTH KEYFIELD
 *
 * KEYNAME, A (alpha) or S (short) and LENGTH describe the indexed field; KEYFIELD is its 1-based number in
 * the table. Build: cc -O2 -o gen_px_index gen_px_index.c -lpx
 */
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void fail(const char *what)
{
    fprintf(stderr, "gen_px_index: %s\n", what);
    exit(1);
}

static void on_error(pxdoc_t *p, int type, const char *msg, void *data)
{
    (void)p; (void)data;
    fprintf(stderr, "pxlib (%d): %s\n", type, msg);
}

int main(int argc, char **argv)
{
    if (argc != 6) fail("usage: gen_px_index OUT.Xnn KEYNAME A|S LENGTH KEYFIELD");
    PX_boot();
    pxfield_t *f = malloc(sizeof *f * 2);
    f[0].px_fname = strdup(argv[2]);
    f[0].px_ftype = argv[3][0] == 'A' ? pxfAlpha : pxfShort;
    f[0].px_flen = atoi(argv[4]);
    f[0].px_fdc = 0;
    f[1].px_fname = strdup("ID");
    f[1].px_ftype = pxfLong;
    f[1].px_flen = 4;
    f[1].px_fdc = 0;
    pxdoc_t *px = PX_new2(on_error, NULL, NULL, NULL);
    if (!px) fail("PX_new2");
    if (PX_create_file(px, f, 2, argv[1], pxfFileTypNonIndexDB) < 0) fail(argv[1]);
    if (PX_set_value(px, "codepage", 1252.0f) < 0) fail("codepage");
    if (PX_set_value(px, "numprimkeys", 2.0f) < 0) fail("numprimkeys");
    PX_close(px);
    PX_delete(px);
    PX_shutdown();
    return 0;
}
