program consolelogic;

{ The in-game console's commands. Each line typed into the console runs as a
  statement against this program, so a command is a call of one of the
  procedures below, for example "god", "teleport(10, 20, 5)" or
  "gravity(9.81)". The PARAM_ constants, TVector and the console_ and
  executeConsoleCommand routines are declared by the game before this file
  is compiled. }

var
  lastMap: string;
  commandCount: integer;

function vec(x, y, z: single): TVector;
begin
  result.x := x;
  result.y := y;
  result.z := z;
end;

procedure toggle(param: integer);
begin
  console_setBoolParameter(param, not console_getBoolParameter(param));
  commandCount := commandCount + 1;
end;

procedure god;
begin
  toggle(PARAM_GOD);
end;

procedure notarget;
begin
  toggle(PARAM_NOTARGET);
end;

procedure fly;
begin
  toggle(PARAM_FLY);
end;

procedure debugmode;
begin
  toggle(PARAM_DEBUGMODE);
end;

procedure buildmode;
begin
  toggle(PARAM_BUILD_MODE);
end;

procedure teleport(x, y, z: single);
begin
  console_setVectorParameter(PARAM_TELEPORT, vec(x, y, z));
  commandCount := commandCount + 1;
end;

procedure whereami;
var
  v: TVector;
begin
  console_getVectorParameter(PARAM_PRINTCURRENTPOSITION, v);
  writeln(v.x, ' ', v.y, ' ', v.z);
end;

procedure gravity(g: single);
begin
  console_setFloatParameter(PARAM_GRAVITY, g);
end;

procedure additem(name: string; amount: integer);
begin
  executeConsoleCommand(PARAM_ADDITEM, name, vec(0, 0, 0), amount);
end;

procedure allweapons;
begin
  executeConsoleCommand(PARAM_ALLWEAPONS, '', vec(0, 0, 0), 1);
end;

procedure addability(name: string);
begin
  executeConsoleCommand(PARAM_ADDABILITY, name, vec(0, 0, 0), 1);
end;

procedure kill;
begin
  console_setIntParameter(PARAM_KILL, 1);
end;

procedure suicide;
begin
  console_setIntParameter(PARAM_SUICIDE, 1);
end;

procedure loadmap(name: string);
begin
  lastMap := name;
  console_setStringParameter(PARAM_LOADMAP, name);
end;

procedure loadozemap(name: string);
begin
  lastMap := name;
  console_setStringParameter(PARAM_LOADOZEMAP, name);
end;

procedure mapname;
begin
  writeln(console_getStringParameter(PARAM_LOADMAP));
end;

procedure newday;
begin
  console_setIntParameter(PARAM_NEWDAY, 1);
end;

procedure disconnect;
begin
  console_setIntParameter(PARAM_DISCONNECT, 1);
end;

procedure quit;
begin
  console_setIntParameter(PARAM_QUIT, 1);
end;

procedure loadvoxels(name: string);
begin
  console_setStringParameter(PARAM_LOADVOXELS, name);
end;

procedure savevoxels(name: string);
begin
  console_setStringParameter(PARAM_SAVEVOXELS, name);
end;

procedure startvideo(name: string);
begin
  console_setStringParameter(PARAM_STARTVIDEO, name);
end;

procedure disablevideo;
begin
  console_setIntParameter(PARAM_DISABLEVIDEO, 1);
end;

procedure showinfo(param: integer);
begin
  writeln(console_getIntParameter(param));
end;

begin
  lastMap := '';
  commandCount := 0;
end.
