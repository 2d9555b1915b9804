#!/usr/bin/env python3
"""Reads lines "a.b.c.d/p a.b.c.d/p" from standard input and prints 1 when the two networks
overlap (as Python's ipaddress module decides it), else 0, one answer per line."""
import ipaddress
import sys

for line in sys.stdin:
    host, local = line.split()
    a = ipaddress.ip_network(host, strict=False)
    b = ipaddress.ip_network(local, strict=False)
    print(1 if a.overlaps(b) else 0)
