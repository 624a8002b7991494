/* Prints every record of a Paradox table as pxlib reads it, one line per record, the fields separated by
 * '|': texts as stored (table code page), numbers, dates as day numbers, blobs as their length and the
 * first bytes. The editing tests compile it when pxlib is installed and compare its lines with what the
 * engine wrote. Usage: px_dump TABLE.DB [TABLE.MB] */
#include <paradox.h>
#include <stdio.h>

/* Control bytes print as '.', so every record stays on its line. */
static void put_bytes(const char *p, int n)
{
    for (int i = 0; p && i < n; ++i)
        putchar((unsigned char)p[i] < 0x20 ? '.' : p[i]);
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    PX_boot();
    pxdoc_t *px = PX_new();
    if (!px || PX_open_file(px, argv[1]) < 0)
        return 1;
    if (argc > 2 && PX_set_blob_file(px, argv[2]) < 0)
        return 1;
    int n = PX_get_num_records(px);
    int nf = PX_get_num_fields(px);
    pxfield_t *fields = PX_get_fields(px);
    printf("records %d\n", n);
    for (int r = 0; r < n; ++r) {
        pxval_t **values = PX_retrieve_record(px, r);
        if (!values) {
            printf("record %d unreadable\n", r);
            continue;
        }
        for (int f = 0; f < nf; ++f) {
            pxval_t *v = values[f];
            if (f > 0)
                putchar('|');
            if (v->isnull) {
                printf("-");
            } else {
                switch (fields[f].px_ftype) {
                case pxfAlpha:
                    put_bytes(v->value.str.val, v->value.str.len);
                    break;
                case pxfDate: case pxfShort: case pxfLong: case pxfAutoInc: case pxfTime: case pxfLogical:
                    printf("%ld", v->value.lval);
                    break;
                case pxfNumber: case pxfCurrency: case pxfTimestamp:
                    printf("%.6f", v->value.dval);
                    break;
                case pxfMemoBLOb: case pxfBLOb: case pxfFmtMemoBLOb: case pxfOLE: case pxfGraphic:
                case pxfBytes: case pxfBCD:
                    printf("%d:", v->value.str.len);
                    put_bytes(v->value.str.val, v->value.str.len > 12 ? 12 : v->value.str.len);
                    break;
                default:
                    printf("?");
                }
            }
        }
        putchar('\n');
    }
    PX_close(px);
    PX_delete(px);
    PX_shutdown();
    return 0;
}
