program consolelogic;

{ The in-game console's commands. Each line typed into the console runs as a
  statement against this program, so a command is a call of one of the
  procedures below, for example "god", "teleport(10, 20, 5)" or
  "gravity(9.81)". The PARAM_ constants, TVector and the console_ and
  executeConsoleCommand routines are declared by the game before this file
  is compiled.

  The switches and the gravity are player parameters (console_set...);
  everything the server or the game layer carries out is a command
  (executeConsoleCommand), which reaches both with its text, vector and
  amount. }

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

procedure command(param: integer; str: string; value: TVector; amount: integer);
begin
  executeConsoleCommand(param, str, value, amount);
  commandCount := commandCount + 1;
end;

procedure teleport(x, y, z: single);
begin
  command(PARAM_TELEPORT, '', vec(x, y, z), 0);
end;

procedure surface;
begin
  command(PARAM_IWANTTOGOTOTHESURFACE, '', vec(0, 0, 0), 0);
end;

{ The position: three numbers to the player, a line of camera-path code in the log. }
procedure whereami;
begin
  command(PARAM_PRINTCURRENTPOSITION, '', vec(0, 0, 0), 0);
end;

{ The frames a second of the last ten seconds of the game, on the console. }
procedure fps;
begin
  command(PARAM_FRAMERATE, '', vec(0, 0, 0), 0);
end;

procedure gravity(g: single);
begin
  console_setFloatParameter(PARAM_GRAVITY, g);
end;

procedure additem(name: string; amount: integer);
begin
  command(PARAM_ADDITEM, name, vec(0, 0, 0), amount);
end;

procedure allweapons;
begin
  command(PARAM_ALLWEAPONS, '', vec(0, 0, 0), 1);
end;

procedure addability(name: string);
begin
  command(PARAM_ADDABILITY, name, vec(0, 0, 0), 1);
end;

procedure kill;
begin
  console_setIntParameter(PARAM_KILL, 1);
end;

procedure suicide;
begin
  command(PARAM_SUICIDE, '', vec(0, 0, 0), 0);
end;

procedure loadmap(name: string);
begin
  lastMap := name;
  command(PARAM_LOADMAP, name, vec(0, 0, 0), 0);
end;

procedure loadozemap(name: string);
begin
  lastMap := name;
  command(PARAM_LOADOZEMAP, name, vec(0, 0, 0), 0);
end;

procedure mapname;
begin
  writeln(console_getStringParameter(PARAM_LOADMAP));
end;

{ The clock moves on to the hour (0 to 24), into the next day when the hour
  has passed today. }
procedure newday(hour: single);
begin
  command(PARAM_NEWDAY, '', vec(hour, 0, 0), 0);
end;

procedure disconnect;
begin
  command(PARAM_DISCONNECT, '', vec(0, 0, 0), 0);
end;

procedure quit;
begin
  command(PARAM_QUIT, '', vec(0, 0, 0), 0);
end;

{ The box between the placed "Voxel_Origin" and "Voxel_Target" objects,
  from and into a file of the user's voxel memory folder. }
procedure loadvoxels(name: string);
begin
  command(PARAM_LOADVOXELS, name, vec(0, 0, 0), 0);
end;

procedure savevoxels(name: string);
begin
  command(PARAM_SAVEVOXELS, name, vec(0, 0, 0), 0);
end;

{ An entity of the pattern class of the name at the "Voxel_Origin" object:
  it builds its pattern into the marked box. }
procedure buildpattern(name: string);
begin
  command(PARAM_BUILDPATTERN, name, vec(0, 0, 0), 0);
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
