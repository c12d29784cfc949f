#!/bin/sh
# Builds the template database from the schema with the embedded engine (no server needed):
#   make-template.sh <schema.sql> <output.FDB>
set -eu
schema=$1
out=$2
dir=$(dirname "$out")
mkdir -p "$dir"
rm -f "$out"
# A lock folder of our own keeps this process's lock files away from a running server's.
lock=$(mktemp -d)
trap 'rm -rf "$lock"' EXIT
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$out' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;"
  cat "$schema"
} | FIREBIRD_LOCK=$lock isql-fb -q -b -user SYSDBA
FIREBIRD_LOCK=$lock gfix -sql_dialect 1 -user SYSDBA "$out"
# The database server reads and writes the template through its group.
if chgrp firebird "$dir" "$out" 2>/dev/null; then
  chmod 2775 "$dir"
  chmod 0664 "$out"
else
  echo "warning: $out cannot be given to the group firebird; the database server may not open it" >&2
fi
