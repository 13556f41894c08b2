program t;
// expect 1010 Klassenmethode erwartet
type
  TThing = class
    size: integer;
    constructor Make;
  end;
var
  thing: TThing;

constructor TThing.Make;
begin
  size := 1
end;

begin
  thing := TThing.Make;
  thing.Make
end.
