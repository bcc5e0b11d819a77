# The installation tests' assertions: each failure is told as it happens, and `terminar` fails
# the test when there was any.
falhas=0

# igual NOME OBTIDO ESPERADO
igual() {
  if [ "$2" != "$3" ]; then
    printf 'FALHOU %s\n  esperado: %q\n  obtido:   %q\n' "$1" "$3" "$2" >&2
    falhas=$((falhas + 1))
  fi
}

terminar() {
  [ "$falhas" -eq 0 ] || { echo "$falhas falha(s)" >&2; exit 1; }
}
