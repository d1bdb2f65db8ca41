ticktock;
