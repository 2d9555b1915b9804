# A guest without any code: initialize must stop with "No functions found".
        .data
        .globl  values
values:
        .word   1, 2, 3
